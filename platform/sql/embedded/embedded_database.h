#pragma once

#include "platform/sql/driver.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::sql::embedded {

// Where the suite keeps its own database when no server is configured:
// $PUBS_SUITE_HOME/pubs.db when that is set, else pubs.db in the user's data folder.
QString defaultDatabasePath();

// Whether open(path) would fail for want of the file: no file is at `path` and it is not the
// default database, which open() creates on first use.
bool missingDatabase(const QString& path);

enum class Contents { Schema, SampleData };

// Creates a pubs database at `path` (mode 0600) in one step: it is built beside the target,
// `fill` included, and moved into place only when complete, so a crash or a second program never
// sees half a database. Fails when `path` exists, also when another program creates it first.
// Leftovers of a build that was interrupted are removed on the next one.
void createDatabase(const QString& path, Contents contents,
                    const std::function<void(Driver&)>& fill = {});

// The login of a new database, which needs no password until it is given one.
inline const QString kDefaultLogin = QStringLiteral("sa");

// Opens the SQLite file at `path` as the login `user`. The default database is created with its
// sample data on first use (when two programs start at once, both open the one that was
// published first); any other path must name an existing database. A database made before
// there were logins gets them (`sa`, without a password), and one made before the procedure
// catalogue gets that; their data stays as it was. Throws Error with
// status::kLoginFailed when the login is unknown or `password` is not its password.
std::unique_ptr<Driver> open(const QString& path, const QString& user = kDefaultLogin,
                             const QString& password = {});

// Adds the synthetic authors 1 to `count`, with ids that the sample data does not use
// (benchmarks), in one transaction; those already there stay as they are, so a second run adds
// none. `progress`, when given, hears how many are done after every thousand and at the end.
void addSyntheticAuthors(Driver& driver, qint64 count, const std::function<void(qint64 done)>& progress = {});

// The SQL text of the schema (the logins included), of the sample data and of the procedure
// catalogue.
QString schemaSql();
QString sampleDataSql();
QString proceduresSql();

}  // namespace pubs::sql::embedded
