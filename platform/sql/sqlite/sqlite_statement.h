#pragma once

#include "platform/sql/driver.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pubs::sql {

// Prepared statements that their statement objects no longer need, kept by text for the next
// statement of the same text: the object models prepare each command afresh, and preparing
// costs about as much as running a short statement. Shared by a driver and its statements;
// the driver empties it before it closes, and a statement that outlives the driver finalizes
// its own.
class IdleSqliteStatements {
public:
    static constexpr std::size_t kMaxIdle = 16;

    ~IdleSqliteStatements() { finalizeAll(); }

    // The idle statement of this text, reset and without bound values; null when there is none.
    sqlite3_stmt* take(const QByteArray& sql);
    // Keeps a statement that has been reset; finalizes it when the driver has gone.
    void give(QByteArray sql, sqlite3_stmt* statement);
    void finalizeAll();

private:
    std::vector<std::pair<QByteArray, sqlite3_stmt*>> idle_;
    bool closed_ = false;
};

class SqliteStatement final : public Statement {
public:
    // How a column's values are read: text columns as text at once (SQLite keeps nothing else
    // in them but NULL), bit columns as Booleans, money columns (integer cents) as Currency,
    // the others by the type of each value.
    enum class ColumnKind { Plain, Boolean, Text, Money };

    // With `idle`, the statement takes a prepared one of its text from there and gives it back
    // at its end; without, it prepares its own and finalizes it.
    SqliteStatement(sqlite3* db, const QString& sql,
                    std::shared_ptr<IdleSqliteStatements> idle = nullptr);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int parameterCount() const override;
    // The name of a named marker (":name", "@name"), empty for a plain "?".
    QString parameterName(int index) const;
    void bind(int index, const Value& value, ParamType type, ParamDirection direction) override;
    void bindUtf8(int index, std::string_view text) override;
    void execute() override;
    bool fetch() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    Value value(int column) const override;
    bool textBytes(std::span<const int> columns, std::string_view* bytes) const override;
    qint64 rowsAffected() const override { return rowsAffected_; }
    Value parameterValue(int index) const override;

private:
    void prepare();
    void step();
    void rewind();
    void checkIndex(int index) const;
    // Binds the UTF-8 text of `bytes`, the room of marker `index`'s bytes.
    void bindBytesAsText(int index, const QByteArray& bytes);

    sqlite3* db_;
    std::shared_ptr<IdleSqliteStatements> idle_;
    QByteArray sql_;
    sqlite3_stmt* stmt_ = nullptr;
    QList<ColumnKind> columnKinds_;
    QList<Value> parameters_;
    // The bytes of the texts and blobs bound, which SQLite reads from here until they are bound
    // again or cleared, rather than from a copy of its own.
    std::vector<QByteArray> boundBytes_;
    bool hasRow_ = false;   // the last step produced a row not yet handed out by fetch()
    bool rowShown_ = false;  // fetch() made a row current
    bool stepped_ = false;
    qint64 rowsAffected_ = 0;
};

}  // namespace pubs::sql
