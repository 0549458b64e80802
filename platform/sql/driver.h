#pragma once

#include "platform/sql/dialect.h"
#include "platform/sql/value.h"

#include <QString>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pubs::sql {

// A prepared statement of one driver. Parameters and columns are numbered from 0.
//
//   auto st = driver.prepare("select au_id from authors where state = ?");
//   st->bind(0, QStringLiteral("CA"), ParamType::Text);
//   st->execute();                      // runs; no row is current yet
//   while (st->fetch()) use(st->value(0));
//
// Every failure throws Error with the engine's messages.
class Statement {
public:
    virtual ~Statement() = default;

    virtual int parameterCount() const = 0;
    virtual void bind(int index, const Value& value, ParamType type = ParamType::Unknown,
                      ParamDirection direction = ParamDirection::Input) = 0;
    // Binds a text given as UTF-8 bytes, which need not outlive the call.
    virtual void bindUtf8(int index, std::string_view text) {
        bind(index, textFromUtf8(QByteArrayView(text.data(), qsizetype(text.size()))), ParamType::Text);
    }
    void bind(int index, const BoundValue& bound) {
        if (bound.utf8)
            bindUtf8(index, *bound.utf8);
        else
            bind(index, bound.value, bound.type);
    }
    // Runs the statement with the bound values. A statement may be executed again after
    // new values are bound; the previous result is discarded.
    virtual void execute() = 0;
    // Moves to the next row of the result; false when there is none (or no result at all).
    virtual bool fetch() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // The current row's value of `column`; NULL as nullValue().
    virtual Value value(int column) const = 0;
    // The current row's values of `columns` as UTF-8 bytes, one view each into `bytes`, valid
    // until the next fetch, when every one is a text the engine already holds in that form;
    // false otherwise (a NULL, a number, an engine with texts in another form), and value() is
    // the way to read them. Spares a fill of many rows a text object per value, and a call per
    // value.
    virtual bool textBytes(std::span<const int> columns, std::string_view* bytes) const {
        (void)columns;
        (void)bytes;
        return false;
    }
    // From the first fetch() of the result on, only `columns` are fetched with every row; the
    // others of the current row are fetched when value() or textBytes() asks for them, with
    // the same values. For a reader that needs a few columns of every row and the rest of few
    // rows, where a driver converts every value it fetches. Given after execute() and before
    // the first fetch(); a driver may fetch every column all the same.
    virtual void fetchWithEveryRow(std::span<const int> columns) { (void)columns; }
    // Rows changed by the last execute of an INSERT, UPDATE or DELETE.
    virtual qint64 rowsAffected() const = 0;
    // Runs the statement once for each of `sets`, in their order (a set holds an input value
    // for every marker, in marker order), and gives the rows each run changed. Where the engine
    // allows it, the sets travel together, many to a round trip. A failure throws without
    // saying which set failed, and the runs before it may have written: a caller runs this in
    // a transaction that it then rolls back. What was bound before is gone afterwards.
    virtual std::vector<qint64> executeEach(std::span<const QList<BoundValue>> sets) {
        std::vector<qint64> rows;
        rows.reserve(sets.size());
        for (const QList<BoundValue>& set : sets) {
            for (int i = 0; i < set.size(); ++i) bind(i, set[i]);
            execute();
            rows.push_back(rowsAffected());
        }
        return rows;
    }
    // An output or return-value parameter, readable once the rows have been read to the end.
    virtual Value parameterValue(int index) const = 0;
};

enum class TransactionKind {
    Read,   // may only read
    Write,  // will write: takes the write lock at once (SQLite BEGIN IMMEDIATE)
};

// One open connection to one database. Created by openDriver(); closed by close() or its
// destructor.
class Driver {
public:
    virtual ~Driver() = default;

    // One statement; a text that holds a second one is refused.
    virtual std::unique_ptr<Statement> prepare(const QString& sql) = 0;
    // Runs statements without parameters or results, one after the other (the SQL that makes
    // a database's objects).
    virtual void executeScript(const QString& sql) = 0;
    virtual void beginTransaction(TransactionKind kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual const Dialect& dialect() const = 0;
    // The name that errors of this driver carry as their source.
    virtual QString source() const = 0;
};

}  // namespace pubs::sql
