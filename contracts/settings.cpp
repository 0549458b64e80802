/*
 * Finds out which server to use and logs in to it. Server details come from the settings file with
 * defaults for what it leaves out, while the password comes from the environment or the keyring
 * and is refused if found in the file. connectWithLogin is the shared login loop: it tries a
 * login, asks through the installed prompt when the server refuses it, and tries again. Both the
 * first opening of a connection and each later reopening run through it, so a prompt has to be set
 * beforehand if the user is to be asked.
 */
#include "contracts/settings.h"

#include "contracts/ado/connection.h"
#include "contracts/connection_text.h"
#include "contracts/detail/keyring_library.h"
#include "contracts/settings_file.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/server_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
#include <optional>

namespace pubs::settings {

namespace {

const QString kSource = QStringLiteral("Pubs Suite settings");
const QString kKeychainService = QStringLiteral("pubs-suite");

[[noreturn]] void fail(const QString& message) {
    throw sql::Error::layer(sql::status::kBadConnectionText, message, kSource);
}

// Empty until setLoginPrompt fills it; without a prompt a refused login goes straight to the
// caller. Returning a reference lets the setter replace the stored function.
LoginPrompt& loginPrompt() {
    static LoginPrompt prompt;
    return prompt;
}

// Builds the name a password is kept under: provider P, user sa and location srv give "P/sa@srv".
// The database is not part of it, so logins that differ only in database share one entry. Changing
// this format would orphan the passwords already stored.
QString keychainKey(const sql::ConnectInfo& login) {
    return login.provider + u'/' + login.user + u'@' + login.location;
}

// The settings file for QSettings, once it is known to be one (see settingsFileProblem).
std::unique_ptr<QSettings> checkedSettingsFile() {
    const QString path = settingsFilePath();
    // The check comes before QSettings is created, so a path with a known problem is reported
    // instead of being read as settings.
    if (const std::optional<QString> problem = settingsFileProblem(path))
        fail(*problem);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool rememberPassword() {
    // A missing key reads as false, so the keyring is left alone until a password has been stored
    // once.
    return checkedSettingsFile()->value(QStringLiteral("server/remember_password")).toBool();
}

// The password the keyring remembers for `login`; nullopt when it remembers none. The keyring is
// asked only when the user chose to remember a password: asking it costs a round trip to the
// desktop's secret service, which a fresh machine may not even run.
std::optional<QString> keyringEntry(const sql::ConnectInfo& login) {
    if (!rememberPassword())
        return std::nullopt;
    return detail::keyringLibrary().read(kKeychainService, keychainKey(login));
}

QString passwordFromKeyring(const sql::ConnectInfo& login) {
    // Nothing remembered becomes an empty string, which connectWithLogin treats as a login without
    // a password.
    return keyringEntry(login).value_or(QString());
}

void storeInKeyring(const sql::ConnectInfo& login, const QString& password) {
    if (!detail::keyringLibrary().write(kKeychainService, keychainKey(login), password))
        return;  // not remembered: the user is asked again next time, nothing is lost
    // Set only after the keyring accepted the password, because this flag is what makes
    // keyringEntry look there. The temporary QSettings writes its change when it is destroyed at
    // the end of the statement.
    checkedSettingsFile()->setValue(QStringLiteral("server/remember_password"), true);
}

}  // namespace

QString settingsFolder() {
    const QString home = qEnvironmentVariable("PUBS_SUITE_HOME");
    if (!home.isEmpty())
        return home;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pubs-suite");
}

QString settingsFilePath() {
    return QDir(settingsFolder()).filePath(QStringLiteral("pubs-suite.conf"));
}

ServerSettings serverSettings() {
    const QString path = settingsFilePath();
    const std::unique_ptr<QSettings> file = checkedSettingsFile();
    ServerSettings server;
    // A missing file is no error: the fields stay empty and the defaults below apply.
    if (QFileInfo::exists(path)) {
        if (file->status() != QSettings::NoError)
            fail(QCoreApplication::translate(
                     "pubs::settings",
                     "The settings file %1 cannot be read: it is not a settings file. "
                     "Correct or remove it.")
                     .arg(path));
        file->beginGroup(QStringLiteral("server"));
        if (file->contains(QStringLiteral("password")))
            fail(QCoreApplication::translate(
                     "pubs::settings",
                     "The settings file %1 holds a password. Remove the line: the suite "
                     "takes passwords from PUBS_PASSWORD, the keyring or its login "
                     "dialog.")
                     .arg(path));
        server.provider = file->value(QStringLiteral("provider")).toString().trimmed();
        server.location = file->value(QStringLiteral("location")).toString().trimmed();
        server.user = file->value(QStringLiteral("user")).toString().trimmed();
        server.database = file->value(QStringLiteral("database")).toString().trimmed();
    }
    if (server.provider.isEmpty())
        server.provider = QStringLiteral("SQLite");
    bool known = false;
    // Matches without regard to case and takes over the listed spelling, so "sqlite" in the file
    // becomes "SQLite" if that is how the list has it. Later code can then rely on the exact name.
    for (const QString& name : sql::providerNames()) {
        if (name.compare(server.provider, Qt::CaseInsensitive) == 0) {
            server.provider = name;
            known = true;
        }
    }
    if (!known)
        fail(QCoreApplication::translate(
                 "pubs::settings",
                 "The settings file %1 names an unknown provider '%2'. Use one of: %3.")
                 .arg(path, server.provider, sql::providerNames().join(QStringLiteral(", "))));
    // Only an embedded database has a default location. For a server, an empty location is
    // returned as it is.
    if (server.embedded() && server.location.isEmpty())
        server.location = defaultEmbeddedDatabasePath();
    if (server.user.isEmpty())
        server.user = QStringLiteral("sa");
    if (server.database.isEmpty())
        server.database = QStringLiteral("pubs");
    return server;
}

void writeServerSettings(const ServerSettings& server) {
    const QString path = settingsFilePath();
    // A file that cannot serve as settings is removed first, so that a fresh one can take its
    // place. Its remember flag is not carried over.
    const bool unusable = settingsFileProblem(path).has_value();
    if (unusable && !QFile::remove(path))
        fail(QCoreApplication::translate(
                 "pubs::settings", "The settings file %1 cannot be replaced: it cannot be removed.")
                 .arg(path));
    if (!QDir().mkpath(settingsFolder()))
        fail(QCoreApplication::translate("pubs::settings",
                                         "The settings folder %1 cannot be created.")
                 .arg(settingsFolder()));
    // QSettings writes the file whole and in one step (through a temporary file), quoting and
    // escaping each value as its reader expects.
    QSettings file(path, QSettings::IniFormat);
    // Read before clear() wipes the file; otherwise saving the server settings would make the
    // suite forget that a password is in the keyring. Keys other than this flag and the four
    // server values do not survive the rewrite.
    const bool remember = !unusable && file.value(QStringLiteral("server/remember_password")).toBool();
    file.clear();
    file.beginGroup(QStringLiteral("server"));
    const QList<std::pair<QString, QString>> values = {{QStringLiteral("provider"), server.provider},
                                                       {QStringLiteral("location"), server.location},
                                                       {QStringLiteral("user"), server.user},
                                                       {QStringLiteral("database"), server.database}};
    // Blank values are left out, so serverSettings fills in its default on the next read: an empty
    // user comes back as "sa", an empty database as "pubs".
    for (const auto& [key, value] : values)
        if (!value.trimmed().isEmpty())
            file.setValue(key, value.trimmed());
    if (remember)
        file.setValue(QStringLiteral("remember_password"), true);
    file.endGroup();
    // Forces the write now, so that the status checked next tells whether it succeeded.
    file.sync();
    if (file.status() != QSettings::NoError)
        fail(QCoreApplication::translate(
                 "pubs::settings",
                 "The settings file %1 cannot be written. Check that its folder may be "
                 "written to.")
                 .arg(path));
}

QString describe(const ServerSettings& server) {
    if (server.embedded())
        return QCoreApplication::translate("pubs::settings", "Embedded database %1")
            .arg(QDir::toNativeSeparators(server.location));
    return QCoreApplication::translate("pubs::settings", "%1 server %2, database %3, user %4")
        .arg(server.provider, server.location, server.database, server.user);
}

QString defaultEmbeddedDatabasePath() {
    return sql::embedded::defaultDatabasePath();
}

bool missingEmbeddedDatabase(const QString& path) {
    return sql::embedded::missingDatabase(path);
}

ServerAddress parseServerLocation(const QString& location) {
    // The source name passed along makes a parsing error appear as coming from the suite's
    // settings.
    const sql::ServerAddress address = sql::parseServerLocation(location, kSource);
    return {address.host, address.port};
}

QString serverLocation(const QString& host, const QString& port) {
    return sql::serverLocation(host, port);
}

void replaceRememberedPassword(const sql::ConnectInfo& login, const QString& password) {
    // Replaces an entry only where one exists, so changing a password does not start remembering
    // it for a user who never asked for that.
    if (keyringEntry(login))
        storeInKeyring(login, password);
}

QString storedPassword(const sql::ConnectInfo& login) {
    const QString password = qEnvironmentVariable("PUBS_PASSWORD");
    // The environment variable wins over the keyring, which is then not asked at all. A variable
    // set to nothing counts as unset.
    return password.isEmpty() ? passwordFromKeyring(login) : password;
}

sql::ConnectInfo configuredConnectInfo() {
    const ServerSettings server = serverSettings();
    sql::ConnectInfo info{server.provider, server.location, server.database, server.user, {}};
    // Filled in second because the keyring lookup needs the provider, user and location already in
    // place.
    info.password = storedPassword(info);
    return info;
}

QString configuredConnectionText() {
    return connection_text::build(configuredConnectInfo());
}

void setLoginPrompt(LoginPrompt prompt) {
    loginPrompt() = std::move(prompt);
}

void openConfiguredConnection(ado::Connection& connection, AfterLostConnection afterLost) {
    sql::ConnectInfo opened;
    connectWithLogin(configuredConnectInfo(), [&](const sql::ConnectInfo& info) {
        connection.Open(connection_text::build(info), {}, {});
        // Reached only when Open did not throw, so this holds the login that was accepted,
        // including a user name or password changed in the prompt, and not the one first
        // configured.
        opened = info;
    });
    connection.SetReopen(afterLost == AfterLostConnection::ConnectsAnew
                             ? reopenAs(opened, PasswordOnReopen::Stored, sql::openDriver)
                             : ado::Connection::Reopen());
}

std::function<std::unique_ptr<sql::Driver>()> reopenAs(sql::ConnectInfo opened, PasswordOnReopen password,
                                                       LoginConnect connect) {
    // The password is wiped before the login is captured, so the returned function does not keep
    // it for the life of the connection.
    opened.password.clear();
    return [opened, password, connect = std::move(connect)] {
        // Each reopening starts from its own copy of the login. With Stored, the password is
        // looked up afresh, so one replaced since the connection opened is picked up. Otherwise
        // the first attempt carries none, and a refusal leads to the prompt.
        sql::ConnectInfo login = opened;
        if (password == PasswordOnReopen::Stored)
            login.password = storedPassword(login);
        std::unique_ptr<sql::Driver> driver;
        connectWithLogin(login, [&](const sql::ConnectInfo& attempt) { driver = connect(attempt); });
        return driver;
    };
}

void connectWithLogin(sql::ConnectInfo login, const std::function<void(const sql::ConnectInfo&)>& connect) {
    // Repeats until connect succeeds or an error leaves the loop. The login is a private copy that
    // takes the prompt's answers between attempts, so connect must be fit to be called several
    // times.
    for (;;) {
        try {
            connect(login);
            return;
        } catch (const sql::Error& error) {
            // Only a refused login is worth asking about. Other failures, such as an unreachable
            // server, pass through unchanged, judged by the first record of the error.
            if (error.first().number != sql::status::kLoginFailed || !loginPrompt())
                throw;
            // Refused without any password is no wrong password: the prompt asks for one.
            const QString reason = login.password.isEmpty()
                                       ? QCoreApplication::translate(
                                             "pubs::settings", "Enter the password of user '%1'.")
                                             .arg(login.user)
                                       : error.first().description;
            // The prompt answers by changing this request in place and returns false when the user
            // cancels. The password field starts empty, so a refused password is not handed back
            // to it.
            LoginRequest request{login.location, login.user, {}, false, reason};
            if (!loginPrompt()(request)) {
                if (!login.password.isEmpty())
                    throw;  // the refusal of the password tried says what to check
                // No password was tried, so the server's refusal would mislead. Only the
                // description is replaced: the number and origin stay, and callers still recognise
                // a failed login.
                sql::ErrorRecord cancelled = error.first();
                cancelled.description =
                    QCoreApplication::translate(
                        "pubs::settings",
                        "The login of user '%1' was cancelled before a password was given.")
                        .arg(login.user);
                throw sql::Error({cancelled}, error.origin());
            }
            // The user name is taken over before storing, since the keyring entry is named after
            // it. Someone who changes sa to another name gets the password filed under the new
            // name.
            login.user = request.user;
            login.password = request.password;
            if (request.remember)
                storeInKeyring(login, request.password);
        }
    }
}

}  // namespace pubs::settings
