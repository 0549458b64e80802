/*
 * Describes SQLite to code that works through Dialect.
 */
#pragma once

#include "platform/sql/dialect.h"

namespace pubs::sql {

class SqliteDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::SQLite; }
    QString nullSafeEquals(const QString& quotedColumn) const override;
    // Empty because SQLite locks the database file, not single rows.
    QString rowLockClause() const override { return {}; }

protected:
    QStringList readPrimaryKey(Driver& driver, const QString& table) const override;
};

}  // namespace pubs::sql
