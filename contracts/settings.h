#pragma once

#include "platform/sql/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::ado {
class Connection;
}

namespace pubs::settings {

// The server the suite uses, from section [server] of pubs-suite.conf. No provider means the
// embedded database; no location then means its default file.
struct ServerSettings {
    QString provider;  // "SQLite", "PostgreSQL" or "SQLOLEDB.1"
    QString location;  // a file for SQLite, host[:port] for a server
    QString user;      // "sa" unless set
    QString database;  // "pubs" unless set
    bool embedded() const { return provider.compare(QStringLiteral("SQLite"), Qt::CaseInsensitive) == 0; }
};

// $PUBS_SUITE_HOME when set, else the user's configuration folder (~/.config/pubs-suite).
QString settingsFolder();
QString settingsFilePath();

// Reads the settings; throws sql::Error naming the file and what to fix for a file that is
// not a settings file, an unknown provider, or a password written into it.
ServerSettings serverSettings();

// Writes `server` as section [server] of the settings file, in the form serverSettings()
// reads: what else the file held goes, but remember_password, which the keyring path wrote,
// stays (unless the file was unusable). An empty value is left out, so the reader's default
// applies. No password can be written: ServerSettings holds none. Creates the settings folder
// when needed; throws sql::Error naming the file when it cannot be written.
void writeServerSettings(const ServerSettings& server);

// One line for people: which database the suite uses.
QString describe(const ServerSettings& server);

// Where the embedded database lies when the settings name no file: pubs.db in $PUBS_SUITE_HOME
// when that is set, else in the user's data folder; it is made on first use.
QString defaultEmbeddedDatabasePath();

// Whether the programs would find no embedded database at `path`: no file is there, and it is
// not the default database, which is made on first use.
bool missingEmbeddedDatabase(const QString& path);

// A server location's parts: host[:port], [IPv6 address][:port], or for PostgreSQL the folder of
// a Unix socket. An empty port means the driver's default.
struct ServerAddress {
    QString host;
    QString port;
};
// Splits a non-empty location; throws sql::Error for one that is not host[:port] with a port
// from 1 to 65535.
ServerAddress parseServerLocation(const QString& location);
// The location of `host` and `port` (empty: the default), an IPv6 address in brackets: the
// reverse of parseServerLocation().
QString serverLocation(const QString& host, const QString& port);

// The configured server connection: provider, user and location from the settings, the
// password from PUBS_PASSWORD or the system keyring (never from the settings file).
sql::ConnectInfo configuredConnectInfo();
QString configuredConnectionText();

// What the connect path asks when a server refuses a missing or wrong login: the user may
// change the user name, gives the password and may ask for it to be remembered. Returns false
// on Cancel. Windows install one; data code never shows a window itself.
struct LoginRequest {
    QString server;      // for the prompt's text
    QString user;        // in: the configured user; out: the user to try
    QString password;    // out
    bool remember = false;  // out: keep the password in the system keyring
    QString reason;      // the server's message
};
using LoginPrompt = std::function<bool(LoginRequest&)>;
void setLoginPrompt(LoginPrompt prompt);

// What a connection held open does when the server loses it (a restart, a session ended by
// an administrator, a network gone for a while).
enum class AfterLostConnection {
    StaysLost,     // every call fails from then on: for a connection used once (Penroll's load)
    ConnectsAnew,  // the next call connects anew, to the same server as the same user
};

// Opens `connection` on the configured server connection, with empty user and password
// arguments; when the server refuses the login and a prompt is installed, asks it and tries
// again. Throws what the last attempt threw (Cancel ends in that normal failure).
//
// With ConnectsAnew the connection opens again after a lost link (ado::Connection::SetReopen,
// through reopenAs()) on the server, database and login it opened with, even when the settings
// changed meanwhile.
void openConfiguredConnection(ado::Connection& connection,
                              AfterLostConnection afterLost = AfterLostConnection::StaysLost);

// The connect path behind openConfiguredConnection, for any way of connecting: runs `connect`
// with `login`; when it throws a refused login and a prompt is installed, asks the prompt and
// runs it again with the user and password given. The login's provider, user and location
// name the keyring entry of a password the user asks to have remembered.
void connectWithLogin(sql::ConnectInfo login, const std::function<void(const sql::ConnectInfo&)>& connect);

// Opens a driver for one login.
using LoginConnect = std::function<std::unique_ptr<sql::Driver>(const sql::ConnectInfo& login)>;
// Where connecting again takes the password from: by storedPassword()'s rules, or nowhere,
// since the data source holds its own.
enum class PasswordOnReopen { Stored, DataSourceOwn };
// What opens a connection again after the server lost it: `connect` through connectWithLogin()
// with `opened`, the login that got in (provider, location, database, user). Its password is
// never kept: it is taken again as `password` says, and what the server still refuses is asked
// in the login dialog, as at the start.
std::function<std::unique_ptr<sql::Driver>()> reopenAs(sql::ConnectInfo opened, PasswordOnReopen password,
                                                       LoginConnect connect);

// The password of a login by the suite's rules: PUBS_PASSWORD, else the one remembered in the
// keyring for the login's provider, user and location; empty when there is none.
QString storedPassword(const sql::ConnectInfo& login);

// After the server changed the password of `login` (provider, user and location) to `password`:
// when the keyring remembers the login's password, it remembers the new one from now on. Nothing
// is stored for a login whose password the user did not choose to remember.
void replaceRememberedPassword(const sql::ConnectInfo& login, const QString& password);

}  // namespace pubs::settings
