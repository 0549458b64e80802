/*
 * Supplies the SQL that differs between the server engines reached through ODBC: quoting,
 * NULL-safe comparison, row locking and the lookup of a table's primary key. OdbcDriver passes the
 * engine name its connection reports to dialectForDbms() and keeps the dialect it gets back. Both
 * key lookups run a catalog query through the driver they are handed, and keep no result.
 */
#include "platform/sql/odbc/odbc_dialect.h"

#include "platform/sql/driver.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_dialect.h"

namespace pubs::sql {

namespace {

// Binds `argument` to the query's single marker; a query without rows gives an empty list.
QStringList firstColumn(Driver& driver, const QString& sql, const QString& argument) {
    auto st = driver.prepare(sql);
    st->bind(0, argument, ParamType::Text);
    st->execute();
    QStringList values;
    while (st->fetch())
        values.append(st->value(0).toString());
    return values;
}

}  // namespace

QString PostgresDialect::quoteIdentifier(const QString& name) const {
    return Dialect::quoteIdentifier(name.toLower());
}

// True for two NULLs as well, where a plain = would yield NULL and match no row.
QString PostgresDialect::nullSafeEquals(const QString& quotedColumn) const {
    return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ?");
}

QStringList PostgresDialect::readPrimaryKey(Driver& driver, const QString& table) const {
    // to_regclass() parses its argument as an identifier, hence the quoted name; for an unknown
    // table it gives NULL, so no row matches. Sorting by position in indkey keeps the key's own
    // order: PRIMARY KEY (b, a) gives b, a even when a is the table's first column.
    return firstColumn(driver, QStringLiteral(
        "SELECT a.attname FROM pg_index i "
        "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
        "WHERE i.indrelid = to_regclass(?) AND i.indisprimary "
        "ORDER BY array_position(i.indkey::int2[], a.attnum)"), quoteIdentifier(table));
}

QString SqlServerDialect::quoteIdentifier(const QString& name) const {
    QString quoted = name;
    // Only the closing bracket can end the name: a]b becomes [a]]b].
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

QString SqlServerDialect::lockingSelect(const QString& select, qsizetype tableEnd) const {
    // `tableEnd` is the offset just past the table name: "SELECT x FROM [t] WHERE y" becomes
    // "SELECT x FROM [t] WITH (UPDLOCK, ROWLOCK) WHERE y".
    return select.left(tableEnd) + u' ' + rowLockClause() + select.sliced(tableEnd);
}

QString SqlServerDialect::nullSafeEquals(const QString& quotedColumn) const {
    return QStringLiteral("EXISTS (SELECT %1 INTERSECT SELECT ?)").arg(quotedColumn);
}

QStringList SqlServerDialect::readPrimaryKey(Driver& driver, const QString& table) const {
    // TABLE_NAME is compared as data, so the name is bound without brackets.
    return firstColumn(driver, QStringLiteral(
        "SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c "
        "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k "
        "ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME "
        "WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.TABLE_NAME = ? "
        "ORDER BY k.ORDINAL_POSITION"), table);
}

std::unique_ptr<Dialect> dialectForDbms(const QString& dbmsName, const QString& source) {
    if (dbmsName.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return std::make_unique<PostgresDialect>();
    if (dbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
        return std::make_unique<SqlServerDialect>();
    if (dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return std::make_unique<SqliteDialect>();
    // An empty name matches no test above and ends here too.
    throw Error::layer(status::kNotSupported,
                       QStringLiteral("The data source runs %1, which the suite does not support; "
                                      "use PostgreSQL, SQL Server or SQLite.")
                           .arg(dbmsName.isEmpty() ? QStringLiteral("an unnamed engine") : dbmsName),
                       source);
}

}  // namespace pubs::sql
