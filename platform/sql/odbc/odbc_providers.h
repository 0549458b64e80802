#pragma once

#include "platform/sql/provider.h"

namespace pubs::sql {

// The server providers of the suite, both through ODBC. A location is host[:port] (or
// [IPv6 address][:port]); for PostgreSQL it may also be the folder of a Unix socket.

// A location's parts as the providers read them; an empty port means the driver's default.
struct ServerAddress {
    QString host;
    QString port;
};
// Splits a non-empty location; throws Error (from `source`) for one that is not host[:port]
// with a port from 1 to 65535.
ServerAddress parseServerLocation(const QString& location, const QString& source);
// The location of `host` and `port` (empty: the default), an IPv6 address in brackets.
// The reverse of parseServerLocation().
QString serverLocation(const QString& host, const QString& port);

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
