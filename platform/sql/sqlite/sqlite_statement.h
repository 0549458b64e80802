#pragma once

#include "platform/sql/driver.h"

#include <QList>

struct sqlite3;
struct sqlite3_stmt;

namespace pubs::sql {

class SqliteStatement final : public Statement {
public:
    // How a column's values are read: text columns as text at once (SQLite keeps nothing else
    // in them but NULL), bit columns as Booleans, the others by the type of each value.
    enum class ColumnKind { Plain, Boolean, Text };

    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    int parameterCount() const override;
    // The name of a named marker (":name", "@name"), empty for a plain "?".
    QString parameterName(int index) const;
    void bind(int index, const Value& value, ParamType type, ParamDirection direction) override;
    void execute() override;
    bool fetch() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    Value value(int column) const override;
    bool textBytes(int column, std::string_view* bytes) const override;
    qint64 rowsAffected() const override { return rowsAffected_; }
    Value parameterValue(int index) const override;

private:
    void step();
    void rewind();

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QList<ColumnKind> columnKinds_;
    QList<Value> parameters_;
    bool hasRow_ = false;   // the last step produced a row not yet handed out by fetch()
    bool rowShown_ = false;  // fetch() made a row current
    bool stepped_ = false;
    qint64 rowsAffected_ = 0;
};

}  // namespace pubs::sql
