/*
 * Supplies the SQL that differs for SQLite: a comparison that also matches NULL, and a primary key
 * lookup.
 */
#include "platform/sql/sqlite/sqlite_dialect.h"

#include "platform/sql/driver.h"

namespace pubs::sql {

QString SqliteDialect::nullSafeEquals(const QString& quotedColumn) const {
    return quotedColumn + QStringLiteral(" IS ?");
}

QStringList SqliteDialect::readPrimaryKey(Driver& driver, const QString& table) const {
    // pk is a column's 1-based place in the key and 0 outside it, so a table without a declared
    // key gives an empty list.
    auto st = driver.prepare(
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"));
    st->bind(0, table, ParamType::Text);
    st->execute();
    QStringList columns;
    while (st->fetch())
        columns.append(st->value(0).toString());
    return columns;
}

}  // namespace pubs::sql
