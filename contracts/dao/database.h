#pragma once

#include "contracts/dao/constants.h"
#include "contracts/dao/query_def.h"
#include "contracts/dao/recordset.h"

#include <QString>

#include <memory>

namespace pubs::dao {

namespace detail {
struct DatabaseState;
}

// An open desktop database: a SQLite file (see platform/sql/sqlite/sqlite_database_file.h
// for what is checked at open). Copies share one object; closing it closes its recordsets.
//
//   Database db = OpenDatabase(folder + QStringLiteral("/CodeValues.mdb"));
//   Recordset rs = db.OpenRecordset(QStringLiteral("Subject"));
//
// A failing call throws sql::Error carrying the object model's number and description, or
// the engine's messages.
class Database {
public:
    Database();

    // The file's path, as it was opened.
    QString Name() const;
    bool Updatable() const;
    // Not of the object model: why the database is open for reading only ("its folder cannot
    // be written"), for the caller to tell the user; empty when it can be written.
    QString readOnlyReason() const;

    // `source` is a table name or a SELECT statement (without parameters). A table opens as
    // dbOpenTable unless another type is asked for, a statement as dbOpenDynaset.
    Recordset OpenRecordset(const QString& source, int type = 0, int options = 0);
    // `name` must be empty: the query definition is temporary.
    QueryDef CreateQueryDef(const QString& name = {}, const QString& sqlText = {});
    // Runs an action query without parameters.
    void Execute(const QString& query);
    void Close();

    bool operator==(const Database& other) const { return state_ == other.state_; }
    const std::shared_ptr<detail::DatabaseState>& state() const { return state_; }

private:
    std::shared_ptr<detail::DatabaseState> state_;
};

// Opens an existing database file, to be shared with other programs. `connect` is empty or
// "Access", the desktop database kind.
Database OpenDatabase(const QString& name, bool readOnly = false, const QString& connect = {});
// Creates a new, empty database file; fails when the file exists.
Database CreateDatabase(const QString& name);

}  // namespace pubs::dao
