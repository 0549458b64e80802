#pragma once

#include "platform/sql/driver.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::settings {

struct ServerSettings;

// Opens the ODBC data source `name` for the remote-data programs. A data source of that name
// in the user's or the system's odbc.ini is used as it stands, with the login details it
// lacks taken by the suite's rules: a missing password from PUBS_PASSWORD or the keyring,
// and whatever the server still refuses asked in the login dialog (ODBC drivers on this
// platform never prompt). When odbc.ini defines no `pubs`, that name opens the suite's
// configured database instead (the embedded one by default), so the programs work on a fresh
// machine. Throws sql::Error naming what to fix.
//
// `reopen`, when given, receives what opens the data source again after the server lost the
// link: the same data source, or for `pubs` without one the database the settings named then,
// as the login that got in, its password taken again by the same rules (see reopenAs()).
using DataSourceReopen = std::function<std::unique_ptr<sql::Driver>()>;
std::unique_ptr<sql::Driver> openDataSource(const QString& name, DataSourceReopen* reopen = nullptr);

// After the server changed the password of the login with which `name` was last opened in this
// process to `newPassword`: where the user chose to have that login's password remembered, the
// keyring holds the new one from now on, so the next start logs in without asking. Nothing is
// stored otherwise (see replaceRememberedPassword).
void dataSourcePasswordChanged(const QString& name, const QString& newPassword);

// One line for people: where odbc.ini defines the data source `name` and what it points at
// (a password it holds is mentioned, never shown), or that it is not defined and `pubs` then
// opens the suite's configured database, or that the driver manager's files cannot be read.
QString describeDataSource(const QString& name);

// Whether the user's or the system's odbc.ini defines the data source `name`.
bool dataSourceDefined(const QString& name);

// Defines the data source `name` in the user's odbc.ini for the PostgreSQL server of `server`:
// its location, database and user, replacing an earlier definition of that name. No password is
// written: the programs take it from PUBS_PASSWORD, the keyring or their login dialog. Throws
// sql::Error for a value that odbc.ini cannot hold as it is, or a file that cannot be written.
void definePostgresDataSource(const QString& name, const ServerSettings& server);

}  // namespace pubs::settings
