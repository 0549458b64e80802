#pragma once

#include "platform/sql/cursor/cursor.h"
#include "platform/sql/cursor/packed_keys.h"
#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pubs::sql {

// An updatable cursor over the rows of one table. The statement runs once at open; the rows it
// returns, with their primary keys, are the cursor's fixed keyset. Changes are written by
// primary key with bound parameters:
//
//   Optimistic        Update writes at once, and only if the row still holds the values it was
//                     read with; otherwise it fails (row changed or gone), writes nothing and
//                     keeps the edit, with the row as it is stored now beside it (conflict()).
//   Pessimistic       the row being edited is locked (SELECT ... FOR UPDATE on a server; the
//                     transaction's write lock on SQLite) until the transaction ends, and
//                     Update writes it by key. Opened in a transaction of the caller's, the
//                     statement locks the rows as it reads them, so the values read are the
//                     ones an edit replaces; outside one, the first edit of a row begins a
//                     transaction of the cursor's own, locks and reads the row again, and
//                     Update commits it (CancelUpdate, or the cursor's end, rolls it back).
//   BatchOptimistic   Update keeps the change in the cursor; updateBatch() sends every pending
//                     change in one transaction, all or nothing, with the optimistic check. A
//                     row that fails it, or that the engine refuses, is named in the error.
//                     Rows in a row that are written the same way go to the driver together
//                     (Statement::executeEach), which sends them in few round trips where the
//                     engine allows.
//
// Optimistic and pessimistic cursors read their whole keyset at open, and moving to a row reads
// it again by key, so the values are fresh and a row deleted by someone else is passed over.
// A batch cursor is walked once over many rows: it takes each row from the open statement as it
// first reaches it, keeping only its key, so the walk costs what reading the rows costs; every
// cursor asks the statement to fetch only the key with every row and the other values of the
// rows they are read from (Statement::fetchWithEveryRow). Until
// that walk reaches the end (or updateBatch() or AddNew reads the rest of the keys), the
// statement stays open; on SQLite it holds the read lock, so other connections wait to write.
//
// The cursor keeps the keys packed (see PackedKeys), a byte of state a row, the values of the
// current row and those of the rows with pending changes: a few dozen bytes a row in all.
//
// An edit or AddNew that is never updated is dropped with the cursor: nothing is written.
//
// The cursor scrolls both ways (a batch's walk reads the rest of its keys first). Moves pass
// over rows that this cursor deleted and rows found deleted by someone else when they are read
// again, so every move ends on a row that exists, or at an end. After AddNew and Update the new
// row is part of the keyset and the current row.
class KeysetCursor final : public Cursor {
public:
    enum class Concurrency { Optimistic, Pessimistic, BatchOptimistic };

    // `select` must read from one table, its primary-key columns among the selected ones.
    KeysetCursor(Driver& driver, const QString& select, const QList<BoundValue>& parameters,
                 Concurrency concurrency);
    ~KeysetCursor() override;

    const QStringList& columnNames() const override { return columns_; }
    bool atEnd() const override;
    void moveNext() override;
    Value value(int column) const override;
    bool textBytes(std::span<const int> columns, std::string_view* bytes) const override;

    bool atStart() const override;
    void moveFirst() override;
    void moveLast() override;
    void movePrevious() override;
    void refreshCurrent() override;

    bool updatable() const override { return true; }
    void addNew() override;
    void setValue(int column, const Value& value) override;
    void update() override;
    void cancelUpdate() override;
    void deleteCurrent() override;
    void updateBatch() override;

    Value originalValue(int column) const override;
    const RowConflict* conflict() const override { return conflict_ ? &*conflict_ : nullptr; }
    void resyncUnderlyingValues() override;

    // The table the cursor writes to, as named in the statement.
    const QString& table() const { return table_; }

private:
    enum class RowState : quint8 { Unchanged, Modified, Added, Deleted, Gone };
    // A row as it was read, for the optimistic check: its texts as the UTF-8 bytes the
    // statement held them in, all in one buffer, its other values as they are. A row of a batch
    // so costs no text object a value on its way from the read to being bound again.
    class ReadRow {
    public:
        ReadRow() = default;
        explicit ReadRow(const QList<Value>& values);
        static ReadRow of(const Statement& statement, int columns);
        bool empty() const { return cells_.isEmpty(); }
        Value value(int column) const;
        BoundValue bound(int column) const;
        QList<Value> values() const;

    private:
        struct Cell {
            Value value;
            qsizetype at = -1;  // where its text starts in texts_; -1: `value` holds it
            qsizetype size = 0;
        };
        QByteArray texts_;
        QList<Cell> cells_;
    };
    // Values of a row over the row they were set on: `values[c]` where `known[c]`, else the
    // value of `base` (a row being added knows them all).
    struct RowValues {
        ReadRow base;
        QList<Value> values;
        QList<bool> known;

        Value value(int column) const { return known[column] ? values[column] : base.value(column); }
        QList<Value> all() const;
    };
    struct Edit {
        RowValues row;  // over the row as read, or over its pending change
        QList<bool> changed;
        bool adding = false;
    };
    // One statement that writes a row, with its values in marker order. `missingRow` is the
    // error when it changes no row ("" for an insert); an empty text means nothing to write.
    struct Write {
        QString sql;
        QList<BoundValue> parameters;
        QString missingRow;
    };
    using PreparedWrites = std::map<QString, std::unique_ptr<Statement>>;
    struct RowWrite {
        qsizetype row;
        Write write;
    };
    // A failure of the engine's while rows were sent together, which need not say which row.
    struct Refusal {
        Error error;
        qsizetype firstRow;  // the first row sent with it
    };

    bool adding() const { return edit_ && edit_->adding; }
    // Whether the current row is the one the open statement stands on.
    bool onOpenStatement() const { return open_ && current_ == keys_.size() - 1; }
    void checkCurrentRow() const;
    // The current row's values as read from the database.
    QList<Value> readValues() const;
    ReadRow readRow() const;
    QList<Value> keyOf(const QList<Value>& row) const;
    QList<Value> keyOf(const RowValues& row) const;
    QString describeRow(qsizetype row) const;
    void appendKey(const QList<Value>& key, RowState state);
    void readKeyFromOpenStatement();
    void readRestOfKeyset();
    static bool live(RowState state) { return state != RowState::Deleted && state != RowState::Gone; }
    bool anyLiveRow() const;
    std::optional<QList<Value>> readByKey(const QList<Value>& key, bool lock) const;
    void refresh(qsizetype row, bool lock);
    // Makes the first row from `at` on, in the direction of `step`, that still exists the
    // current row; else stands past that end.
    void seek(qsizetype at, int step);
    void beginEdit();
    void endEdit();
    void noteConflict(const ReadRow& original);
    void commitOwnTransaction();
    void rollbackOwnTransaction() noexcept;
    // The condition that finds a row by its key, and with `checked` also by the values it was
    // read with: the key's markers first, then those of the other columns in their order.
    const QString& condition(bool checked) const;
    // The values of the condition of `row` as read.
    void appendCondition(QList<BoundValue>& parameters, const ReadRow& row, bool checked) const;
    // The text of a write of one shape (a kind and the columns written), made once: the rows
    // of a batch share a few.
    const QString& writeText(char kind, const QList<bool>& changed,
                             const std::function<QString()>& make) const;
    Write insertRow(const QList<Value>& values, const QList<bool>& changed) const;
    Write updateRow(const ReadRow& original, const QList<Value>& values,
                    const QList<bool>& changed, bool checkOriginal) const;
    Write deleteRow(const ReadRow& original, bool checkOriginal) const;
    // Runs the write on a statement of its own, or on one of `prepared` with the same text.
    void run(const Write& write, PreparedWrites* prepared = nullptr);
    Write pendingWrite(qsizetype row, const RowValues& pending) const;
    void sendInOwnTransaction(const std::vector<RowWrite>& writes);
    std::optional<Refusal> sendInRuns(const std::vector<RowWrite>& writes);
    void sendOneByOne(const std::vector<RowWrite>& writes, bool rolledBack);
    void rollbackBatch() noexcept;
    // `error` as the failure of the batch at `row` (none: the engine did not say which).
    Error batchFailure(const Error& error, std::optional<qsizetype> row, bool rolledBack) const;
    void bindAll(Statement& statement, const QList<BoundValue>& parameters) const;

    Driver& driver_;
    Concurrency concurrency_;
    QString table_;
    QStringList columns_;
    QStringList quotedColumns_;
    QList<int> keyColumns_;
    std::unique_ptr<Statement> open_;  // the open statement, until its rows are all read
    PackedKeys keys_;
    std::vector<RowState> states_;
    // The rows of a batch whose change waits for updateBatch(), by row, so that a batch is sent
    // in the rows' order: the values set over the row as read (the optimistic check's).
    std::map<qsizetype, RowValues> pending_;
    QList<Value> row_;                      // the current row as read, when not on open_
    qsizetype current_ = 0;  // -1 before the first row, keys_.size() after the last
    std::optional<Edit> edit_;
    std::optional<RowConflict> conflict_;  // beside a refused optimistic edit of the current row
    bool lockedAtOpen_ = false;    // pessimistic: the rows were locked in the caller's transaction
    bool ownTransaction_ = false;  // pessimistic: the cursor began one for an edit
    mutable QString keyCondition_, checkedCondition_;
    mutable std::unordered_map<std::string, QString> writeTexts_;  // by kind and columns written
};

}  // namespace pubs::sql
