#pragma once

// The connections of the raw baselines on a PostgreSQL server, made before a clock starts: the
// engine's own C API (libpq), and the unixODBC C API with psqlODBC over the suite's connection
// text. The suite's text holds no password (its driver hands it to libpq apart), so the raw
// ODBC text adds one.

#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/provider.h"

#include <libpq-fe.h>

#include <cstdio>
#include <memory>

namespace bench {

// The suite's connection text for the server, its driver options included, with the password.
inline QString rawOdbcConnectionText(const pubs::sql::ConnectInfo& info) {
    QString text = pubs::sql::postgresConnectionText(info);
    if (!info.password.isEmpty())
        text += QStringLiteral("PWD=%1;").arg(pubs::sql::bracedConnectionValue(info.password));
    return text;
}

struct PgConnClose {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConnection = std::unique_ptr<PGconn, PgConnClose>;

// A libpq connection to the database of `info`; null, with libpq's message printed, when it fails.
inline PgConnection connectLibpq(const pubs::sql::ConnectInfo& info) {
    const pubs::sql::ServerAddress address =
        pubs::sql::parseServerLocation(info.location, QStringLiteral("bench"));
    const QByteArray host = address.host.toUtf8(), port = address.port.toUtf8(),
                     database = (info.database.isEmpty() ? QStringLiteral("pubs") : info.database).toUtf8(),
                     user = info.user.toUtf8(), password = info.password.toUtf8();
    const char* const keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* const values[] = {host.constData(), port.isEmpty() ? nullptr : port.constData(),
                                  database.constData(), user.constData(),
                                  password.isEmpty() ? nullptr : password.constData(), nullptr};
    PgConnection connection(PQconnectdbParams(keywords, values, 0));
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        std::printf("the libpq connection failed: %s\n", PQerrorMessage(connection.get()));
        return nullptr;
    }
    return connection;
}

// Runs a statement without parameters on a libpq connection; false (with the message printed)
// when it fails.
inline bool execLibpq(PGconn* connection, const char* sql) {
    PGresult* result = PQexec(connection, sql);
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        std::printf("libpq: %s", PQresultErrorMessage(result));
    PQclear(result);
    return ok;
}

}  // namespace bench
