#pragma once

#include "platform/sql/dialect.h"

#include <memory>

namespace pubs::sql {

// PostgreSQL through psqlODBC.
class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    // The name is folded to lower case before it is quoted, as PostgreSQL folds a name written
    // without quotes: the pubs objects are created unquoted, and the programs spell names as
    // they would on SQL Server (Accounts, StateCode).
    QString quoteIdentifier(const QString& name) const override;
    QString nullSafeEquals(const QString& quotedColumn) const override;
    QString rowLockClause() const override { return QStringLiteral("FOR UPDATE"); }

protected:
    QStringList readPrimaryKey(Driver& driver, const QString& table) const override;
};

// SQL Server, through FreeTDS or another ODBC driver.
class SqlServerDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SqlServer; }
    QString quoteIdentifier(const QString& name) const override;
    // One marker, NULL-safe on every SQL Server version: INTERSECT treats two NULLs as equal.
    QString nullSafeEquals(const QString& quotedColumn) const override;
    // SQL Server has no locking clause at the end of a query; it locks through this table
    // hint, which belongs right after the table name in FROM.
    QString rowLockClause() const override { return QStringLiteral("WITH (UPDLOCK, ROWLOCK)"); }
    QString lockingSelect(const QString& select, qsizetype tableEnd) const override;
    // The server has the database master: the call goes as written.
    CallText callInConnectedDatabase(CallText call) const override { return call; }

protected:
    QStringList readPrimaryKey(Driver& driver, const QString& table) const override;
};

// The dialect for the engine an ODBC driver names in SQL_DBMS_NAME; throws Error for an
// engine the suite does not know.
std::unique_ptr<Dialect> dialectForDbms(const QString& dbmsName, const QString& source);

}  // namespace pubs::sql
