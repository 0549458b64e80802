/*
 * Builds ODBC connection texts for PostgreSQL and SQL Server from a ConnectInfo, and opens
 * connections with them. Each path parses the location first, then quotes or checks the values,
 * and pairs the text with an OdbcTarget that describes the server in errors. The two engines
 * differ in how the password travels: PostgreSQL's is passed beside the text, SQL Server's inside
 * it. A PostgreSQL server can also be written out as a data source, under the same rules for its
 * values.
 */
#include "platform/sql/odbc/odbc_providers.h"

#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_driver.h"

namespace pubs::sql {

namespace {

struct Provider {
    QString label;          // "PostgreSQL server"
    QString driverName;     // in odbcinst.ini
    QString driverPackage;  // Debian package of the driver
    QString source;
};

// The driver name must match a section of odbcinst.ini, since the driver manager looks up
// `Driver={...}` there.
const Provider kPostgres{QStringLiteral("PostgreSQL server"), QStringLiteral("PostgreSQL Unicode"),
                         QStringLiteral("odbc-postgresql"), QStringLiteral("PostgreSQL ODBC driver")};
const Provider kSqlServer{QStringLiteral("SQL Server"), QStringLiteral("FreeTDS"),
                          QStringLiteral("tdsodbc"), QStringLiteral("SQL Server ODBC driver")};

Error badLocation(const Provider& provider, const QString& why) {
    return Error::layer(status::kBadConnectionText, why, provider.source);
}

// A location that is empty or only blanks stops here, with a message that tells the user which
// setting to fill in.
ServerAddress parseLocation(const Provider& provider, const QString& location) {
    if (location.trimmed().isEmpty())
        throw badLocation(provider, QStringLiteral("No server is set for the %1: set the location "
                                                   "(host or host:port) in the settings.").arg(provider.label));
    return parseServerLocation(location, provider.source);
}

// `database` comes from databaseOf(), so an error names the database really asked for, default
// included. The password is left out.
OdbcTarget targetOf(const Provider& provider, const ConnectInfo& info, const QString& database) {
    return {provider.source, QStringLiteral("the %1 at '%2'").arg(provider.label, info.location.trimmed()),
            provider.driverName, provider.driverPackage, database, info.user};
}

QString databaseOf(const ConnectInfo& info) {
    return info.database.isEmpty() ? QStringLiteral("pubs") : info.database;
}

QString bareValue(const QString& what, const QString& value) {
    return bareConnectionValue(what, value, kPostgres.source);
}

}  // namespace

// Holds no password, so callers pass that separately. Location "dbhost:5433", user "ann" and no
// database give "Driver={PostgreSQL Unicode};Server=dbhost;Port=5433;Database=pubs;UID=ann;" and
// then psqlOdbcOptions().
QString postgresConnectionText(const ConnectInfo& info) {
    const ServerAddress address = parseLocation(kPostgres, info.location);
    QString text = QStringLiteral("Driver={%1};Server=%2;").arg(kPostgres.driverName,
                                                               bareValue(QStringLiteral("server"), address.host));
    if (!address.port.isEmpty())
        text += QStringLiteral("Port=%1;").arg(address.port);
    // One arg() call fills both places in a single pass, so a "%2" within the database name stays
    // as it is; chained calls would replace it.
    text += QStringLiteral("Database=%1;UID=%2;")
                .arg(bareValue(QStringLiteral("database name"), databaseOf(info)),
                     bareValue(QStringLiteral("user name"), info.user));
    return text + psqlOdbcOptions();
}

std::unique_ptr<Driver> openPostgres(const ConnectInfo& info) {
    return OdbcDriver::connectPsqlOdbc(postgresConnectionText(info), info.password,
                                       targetOf(kPostgres, info, databaseOf(info)));
}

// Unqualified names resolve in pg_catalog first, so tables in other schemas need their schema
// written out. pg_temp is listed last because PostgreSQL otherwise searches it first for tables.
std::unique_ptr<Driver> openPostgresInCatalog(const ConnectInfo& info) {
    // libpq's startup options outrank what ALTER DATABASE and ALTER ROLE set.
    return OdbcDriver::connectPsqlOdbc(postgresConnectionText(info), info.password,
                                       targetOf(kPostgres, info, databaseOf(info)),
                                       QStringLiteral("options=-csearch_path=pg_catalog,pg_temp"));
}

void definePostgresDataSource(const QString& name, const ConnectInfo& info) {
    const ServerAddress address = parseLocation(kPostgres, info.location);
    // The values reach psqlODBC as the keywords of a connection text would: the same rules hold.
    QList<QPair<QString, QString>> entries{
        {QStringLiteral("Driver"), kPostgres.driverName},
        {QStringLiteral("Servername"), bareValue(QStringLiteral("server"), address.host)},
    };
    if (!address.port.isEmpty())
        entries.append({QStringLiteral("Port"), address.port});
    entries.append({QStringLiteral("Database"), bareValue(QStringLiteral("database name"), databaseOf(info))});
    // Without a user the entry is left out, whereas the connection text keeps an empty `UID=`.
    if (!info.user.isEmpty())
        entries.append({QStringLiteral("Username"), bareValue(QStringLiteral("user name"), info.user)});
    // Written last: a value that bareValue() refuses throws before anything is stored. The
    // password is not among the entries.
    writeUserDataSource(name, entries);
}

// The result contains the password, so it must not be logged or shown. Braces keep special
// characters inside their value: the password "a}b;c" becomes "{a}}b;c}".
QString sqlServerConnectionText(const ConnectInfo& info) {
    const ServerAddress address = parseLocation(kSqlServer, info.location);
    QString text = QStringLiteral("Driver={%1};Server=%2;").arg(kSqlServer.driverName,
                                                               bracedConnectionValue(address.host));
    if (!address.port.isEmpty())
        text += QStringLiteral("Port=%1;").arg(address.port);
    // The TDS version is named: with none, FreeTDS 1.3 tries Sybase's protocol once SQL
    // Server's login has timed out, and waits for ever on a server that never answers. 7.4 is
    // SQL Server 2012's; an older server names its own version in its answer to the login.
    return text + QStringLiteral("Database=%1;UID=%2;PWD=%3;ClientCharset=UTF-8;TDS_Version=7.4;")
                      .arg(bracedConnectionValue(databaseOf(info)), bracedConnectionValue(info.user),
                           bracedConnectionValue(info.password));
}

std::unique_ptr<Driver> openSqlServer(const ConnectInfo& info) {
    return OdbcDriver::connect(sqlServerConnectionText(info), targetOf(kSqlServer, info, databaseOf(info)));
}

}  // namespace pubs::sql
