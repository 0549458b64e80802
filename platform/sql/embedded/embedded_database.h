#pragma once

#include "platform/sql/driver.h"

#include <QString>

#include <memory>

namespace pubs::sql::embedded {

// Where the suite keeps its own database when no server is configured:
// $PUBS_SUITE_HOME/pubs.db when that is set, else pubs.db in the user's data folder.
QString defaultDatabasePath();

enum class Contents { Schema, SampleData };

// Creates a pubs database at `path` (mode 0600) in one step: it is built beside the target and
// moved into place, so a crash or a second program never sees half a database. Fails when
// `path` exists.
void createDatabase(const QString& path, Contents contents);

// Opens the SQLite file at `path`. The default database is created with its sample data on
// first use; any other path must name an existing database. A database made by an earlier
// version gets the procedure catalogue it lacks, its data untouched.
std::unique_ptr<Driver> open(const QString& path);

// Appends `count` synthetic authors with ids that the sample data does not use (benchmarks).
void addSyntheticAuthors(Driver& driver, qint64 count);

// The SQL text of the schema, of the sample data and of the procedure catalogue.
QString schemaSql();
QString sampleDataSql();
QString proceduresSql();

}  // namespace pubs::sql::embedded
