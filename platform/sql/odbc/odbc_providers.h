#pragma once

#include "platform/sql/provider.h"

namespace pubs::sql {

// The server providers of the suite, both through ODBC. A location is host[:port] (or
// [IPv6 address][:port]); for PostgreSQL it may also be the folder of a Unix socket.

// "PostgreSQL": through psqlODBC ("PostgreSQL Unicode" in odbcinst.ini).
QString postgresConnectionText(const ConnectInfo& info);
std::unique_ptr<Driver> openPostgres(const ConnectInfo& info);
// Defines the ODBC data source `name` in the user's odbc.ini for the PostgreSQL server and
// database of `info`, with its user name. The password is never written: the programs take it
// from PUBS_PASSWORD, the keyring or their login dialog.
void definePostgresDataSource(const QString& name, const ConnectInfo& info);

// "SQLOLEDB.1": a SQL Server through FreeTDS ("FreeTDS" in odbcinst.ini).
QString sqlServerConnectionText(const ConnectInfo& info);
std::unique_ptr<Driver> openSqlServer(const ConnectInfo& info);

}  // namespace pubs::sql
