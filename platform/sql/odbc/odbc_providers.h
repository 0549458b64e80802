#pragma once

#include "platform/sql/provider.h"
#include "platform/sql/server_location.h"

namespace pubs::sql {

// The server providers of the suite, both through ODBC, at locations as server_location.h reads
// them.

// "PostgreSQL": through psqlODBC ("PostgreSQL Unicode" in odbcinst.ini). The connection text
// holds all but the password, which libpq is handed apart from it.
QString postgresConnectionText(const ConnectInfo& info);
std::unique_ptr<Driver> openPostgres(const ConnectInfo& info);
// The same with the search path pg_catalog, pg_temp from the connection's first statement on,
// above any setting of the database or of a role: for a superuser in a database that another
// login owns, whose settings could put that login's schema before the system catalog for every
// name that the ODBC driver and the superuser's statements look up.
std::unique_ptr<Driver> openPostgresInCatalog(const ConnectInfo& info);
// Defines the ODBC data source `name` in the user's odbc.ini for the PostgreSQL server and
// database of `info`, with its user name. The password is never written: the programs take it
// from PUBS_PASSWORD, the keyring or their login dialog.
void definePostgresDataSource(const QString& name, const ConnectInfo& info);

// "SQLOLEDB.1": a SQL Server through FreeTDS ("FreeTDS" in odbcinst.ini).
QString sqlServerConnectionText(const ConnectInfo& info);
std::unique_ptr<Driver> openSqlServer(const ConnectInfo& info);

}  // namespace pubs::sql
