/*
 * Picks how a named data source is reached, opens it, and also describes or defines such sources.
 * openDataSource prepares a login and a connect function, lets connectWithLogin try them, and
 * hands the same function to reopenAs for later reconnects. Each successful connect records its
 * login in a table shared by the whole process. dataSourcePasswordChanged reads that table, so it
 * has an effect only after the source was opened in this process.
 */
#include "contracts/data_source.h"

#include "contracts/settings.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QStringList>

namespace pubs::settings {

namespace {

// Names the keyring entry of a data source's remembered password.
const QString kDataSourceProvider = QStringLiteral("ODBC");

// The login that last opened each data source (by its name in lower case), without its
// password: the one whose remembered password a change replaces.
QHash<QString, sql::ConnectInfo>& lastLogins() {
    static QHash<QString, sql::ConnectInfo> logins;
    return logins;
}

void noteLogin(const QString& name, sql::ConnectInfo login) {
    // The login is a by-value copy, so clearing it here leaves the caller's attempt, which is
    // still needed for reopening, with its password.
    login.password.clear();
    lastLogins().insert(name.toLower(), std::move(login));
}

}  // namespace

std::unique_ptr<sql::Driver> openDataSource(const QString& name, DataSourceReopen* reopen) {
    const std::optional<sql::DataSourceLogin> defined = sql::odbcLibrary().findDataSource(name);
    sql::ConnectInfo login;
    LoginConnect connect;
    PasswordOnReopen password = PasswordOnReopen::Stored;
    // A definition wins over the fallback, and the name matches in any case: an undefined "Pubs"
    // opens the configured database, while an undefined "sales" takes the other branch with an
    // empty user.
    if (!defined && name.compare(QStringLiteral("pubs"), Qt::CaseInsensitive) == 0) {
        login = configuredConnectInfo();
        connect = [name](const sql::ConnectInfo& attempt) {
            std::unique_ptr<sql::Driver> driver = sql::openDriver(attempt);
            // Reached only when opening did not throw, so a refused login never replaces the last
            // good one.
            noteLogin(name, attempt);
            return driver;
        };
    } else {
        // An undefined name goes to the driver manager too, whose message says it is not defined.
        login = {kDataSourceProvider, name, {}, defined ? defined->user : QString(), {}};
        // The keyring lookup takes the login as its key, so provider, name and user must be filled
        // in first. In the other cases the password stays empty here and reopening is told that
        // the data source has its own.
        if (defined && !defined->hasPassword)
            login.password = storedPassword(login);
        else
            password = PasswordOnReopen::DataSourceOwn;
        // The name is captured by value because this function may be kept in the reopen function,
        // which outlives the call.
        connect = [name](const sql::ConnectInfo& attempt) {
            std::unique_ptr<sql::Driver> driver =
                sql::odbcLibrary().connectDataSource(name, attempt.user, attempt.password);
            noteLogin(name, attempt);
            return driver;
        };
    }
    std::unique_ptr<sql::Driver> driver;
    sql::ConnectInfo opened;
    connectWithLogin(login, [&](const sql::ConnectInfo& attempt) {
        driver = connect(attempt);
        // Set only after connect returned, so it ends up as the login that got in, including
        // details changed between attempts.
        opened = attempt;
    });
    // The connect function is moved away here, so this must follow connectWithLogin, whose lambda
    // uses it by reference.
    if (reopen)
        *reopen = reopenAs(opened, password, std::move(connect));
    return driver;
}

void dataSourcePasswordChanged(const QString& name, const QString& newPassword) {
    const auto login = lastLogins().constFind(name.toLower());
    // A name not opened in this process has no entry, and the call then does nothing.
    if (login != lastLogins().cend())
        replaceRememberedPassword(*login, newPassword);
}

QString describeDataSource(const QString& name) {
    std::optional<sql::DataSourceDefinition> defined;
    // A lookup failure becomes part of the returned line, whereas dataSourceDefined lets the same
    // error reach its caller.
    try {
        defined = sql::odbcLibrary().dataSourceDefinition(name);
    } catch (const sql::Error& error) {
        return QCoreApplication::translate("pubs::settings",
                                           "The ODBC data source %1: not usable. %2")
            .arg(name, error.text());
    }
    if (!defined)
        return name.compare(QStringLiteral("pubs"), Qt::CaseInsensitive) == 0
                   ? QCoreApplication::translate(
                         "pubs::settings",
                         "The ODBC data source %1 is not defined, so the remote-data "
                         "programs use the suite's database.")
                         .arg(name)
                   : QCoreApplication::translate("pubs::settings",
                                                 "The ODBC data source %1 is not defined.")
                         .arg(name);
    QStringList entries;
    bool password = false;
    // A password entry only sets a flag, and an empty one does not count: Server=db with a filled
    // password entry gives "Server=db, a password".
    for (const auto& [key, value] : defined->entries) {
        if (sql::odbcLibrary().isPasswordKeyword(key))
            password = password || !value.isEmpty();
        else
            entries.append(key + u'=' + value);
    }
    if (password)
        entries.append(QCoreApplication::translate("pubs::settings", "a password"));
    return QCoreApplication::translate("pubs::settings",
                                       "The ODBC data source %1 is defined in %2: %3.")
        .arg(name, QDir::toNativeSeparators(defined->file), entries.join(QStringLiteral(", ")));
}

bool dataSourceDefined(const QString& name) {
    return sql::odbcLibrary().dataSourceDefinition(name).has_value();
}

void definePostgresDataSource(const QString& name, const ServerSettings& server) {
    sql::odbcLibrary().definePostgresDataSource(
        name, {server.provider, server.location, server.database, server.user, {}});
}

}  // namespace pubs::settings
