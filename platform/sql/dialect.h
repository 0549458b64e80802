#pragma once

#include "platform/sql/call_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace pubs::sql {

class Driver;

enum class Engine { SQLite, PostgreSQL, SqlServer };

// What differs between engines in the SQL the layer writes itself. The object models ask the
// dialect; they never spell an engine's syntax.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    // "name" with embedded quotes doubled (SQL Server: [name]).
    virtual QString quoteIdentifier(const QString& name) const;
    // A comparison that is true when both sides are NULL, with one `?` for the right side.
    virtual QString nullSafeEquals(const QString& quotedColumn) const = 0;
    // The clause that locks the selected rows until the transaction ends ("" where the engine
    // locks by other means, as SQLite does with BEGIN IMMEDIATE).
    virtual QString rowLockClause() const = 0;
    // `select`, a statement over one table whose name ends at `tableEnd`, made to lock the rows
    // it reads until the transaction ends: the clause at the end of the statement (SQL Server:
    // as a table hint after the name); unchanged where the clause is "".
    virtual QString lockingSelect(const QString& select, qsizetype tableEnd) const;
    // The call text for a stored procedure with `parameters` markers, the first of which is the
    // return value when `hasReturnValue` is set.
    virtual QString procedureCall(const QString& name, int parameters, bool hasReturnValue) const;
    // `call` as the connected database names its procedure. SQL Server keeps its system
    // procedures in its database master, and programs call them there by a three-part name
    // (master.dbo.sp_password); the other engines keep the suite's system procedures in each
    // database, so there such a name stands for the procedure of the connected database. Every
    // other name stays as written.
    virtual CallText callInConnectedDatabase(CallText call) const;
    // The primary-key columns of `table`, in key order; empty when it has none. Read from the
    // catalogue once per table and connection: an updatable recordset asks at every open.
    QStringList primaryKey(Driver& driver, const QString& table) const;

protected:
    virtual QStringList readPrimaryKey(Driver& driver, const QString& table) const = 0;

private:
    mutable QHash<QString, QStringList> primaryKeys_;  // by table name in lower case
};

}  // namespace pubs::sql
