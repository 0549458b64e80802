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

// The login of a new database, which needs no password until it is given one.
inline const QString kDefaultLogin = QStringLiteral("sa");

// Opens the SQLite file at `path` as the login `user`. The default database is created with its
// sample data on first use; any other path must name an existing database. A database made
// before there were logins gets them (`sa`, without a password). Throws Error with
// status::kLoginFailed when the login is unknown or `password` is not its password.
std::unique_ptr<Driver> open(const QString& path, const QString& user = kDefaultLogin,
                             const QString& password = {});

// Appends `count` synthetic authors with ids that the sample data does not use (benchmarks).
void addSyntheticAuthors(Driver& driver, qint64 count);

// The SQL text of the schema (the logins included) and of the sample data.
QString schemaSql();
QString sampleDataSql();

}  // namespace pubs::sql::embedded
