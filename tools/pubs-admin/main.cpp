// pubs-admin: creates a pubs database.
//
//   pubs-admin create-sqlite PATH [--authors N]
//   pubs-admin create-server --host H[:port] --user U [--database pubs] [--authors N]
//   pubs-admin define-dsn --host H[:port] --user U [--database pubs]
//   pubs-admin create-codevalues PATH [--replace]
//
// A new database holds the tables and the sample data; with --authors it holds the tables
// and N synthetic authors instead. create-server makes the database on a PostgreSQL server
// when it is not there and may be run again on one that has it; run by a superuser, it also
// installs the password procedure sp_password. The server's password comes
// from PUBS_PASSWORD or is asked on the terminal, never from the command line, which other
// users of the machine can read. define-dsn writes the ODBC data source pubs for such a
// server into the user's odbc.ini, where the remote-data programs look for it; it writes no
// password. create-codevalues writes the sample desktop database of the code-value combo's
// demo.

#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/private_memory.h"
#include "platform/sql/provider.h"
#include "tools/pubs-admin/code_values.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace pubs::sql;

const QString kTool = QStringLiteral("pubs-admin");

// A mistake in the command line: reported with the usage.
struct UsageError {
    QString message;
};

void print(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
}

QString serverSql(const QString& name) {
    QFile file(QStringLiteral(":/pubs/server/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error::layer(status::kFail, QStringLiteral("Missing resource %1.").arg(name), kTool);
    return QString::fromUtf8(file.readAll());
}

void run(Driver& driver, const QString& sql) {
    driver.prepare(sql)->execute();
}

void parse(QCommandLineParser& parser, const QStringList& arguments) {
    parser.addHelpOption();
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, parser.helpText());
        std::exit(0);
    }
}

const QCommandLineOption kAuthors(QStringLiteral("authors"),
                                  QStringLiteral("Tables and N synthetic authors instead of the sample data."),
                                  QStringLiteral("N"));

// The server options of create-server and define-dsn.
const QCommandLineOption kHost(QStringLiteral("host"), QStringLiteral("The server: host[:port]."),
                               QStringLiteral("H"));
const QCommandLineOption kDatabase(QStringLiteral("database"), QStringLiteral("The database (pubs)."),
                                   QStringLiteral("NAME"), QStringLiteral("pubs"));

// What create-server and define-dsn both need: a host and a user that are not blank, and no
// argument besides the options.
void requireServerOptions(const QCommandLineParser& parser, const QString& command, const QCommandLineOption& user) {
    if (!parser.positionalArguments().isEmpty())
        throw UsageError{QStringLiteral("%1 takes no argument besides its options: '%2'.")
                             .arg(command, parser.positionalArguments().front())};
    if (parser.value(kHost).trimmed().isEmpty() || parser.value(user).trimmed().isEmpty())
        throw UsageError{QStringLiteral("%1 needs --host and --user.").arg(command)};
}

// The --authors count, or -1 when the sample data is wanted.
qint64 syntheticAuthors(const QCommandLineParser& parser) {
    if (!parser.isSet(kAuthors))
        return -1;
    bool ok = false;
    const qint64 count = parser.value(kAuthors).toLongLong(&ok);
    if (!ok || count < 0)
        throw UsageError{QStringLiteral("--authors needs a number of authors, not '%1'.").arg(parser.value(kAuthors))};
    return count;
}

void createSqlite(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates an embedded pubs database at PATH."));
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    parser.addOption(kAuthors);
    parse(parser, arguments);
    if (parser.positionalArguments().size() != 1)
        throw UsageError{QStringLiteral("create-sqlite needs one PATH.")};
    const QString path = parser.positionalArguments().front();
    const qint64 authors = syntheticAuthors(parser);
    if (authors < 0)
        embedded::createDatabase(path, embedded::Contents::SampleData);
    else
        embedded::createDatabase(path, embedded::Contents::Schema,
                                 [authors](Driver& driver) { embedded::addSyntheticAuthors(driver, authors); });
    print(stdout, QStringLiteral("Created the database %1.").arg(path));
}

void createCodeValues(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the sample desktop database CodeValues.mdb at PATH."));
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to write."));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace a file that is there."));
    parser.addOption(replace);
    parse(parser, arguments);
    if (parser.positionalArguments().size() != 1)
        throw UsageError{QStringLiteral("create-codevalues needs one PATH.")};
    print(stdout, pubs::admin::createCodeValues(parser.positionalArguments().front(),
                                                parser.isSet(replace) ? pubs::admin::Existing::Replace
                                                                      : pubs::admin::Existing::Refuse));
}

// Reads a line from the terminal with echo off.
QString askPassword(const QString& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        throw UsageError{QStringLiteral("No password: set PUBS_PASSWORD, or run on a terminal to be asked.")};
    termios saved{};
    const bool terminal = tcgetattr(tty, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    const QByteArray question = prompt.toUtf8();
    [[maybe_unused]] const ssize_t written = ::write(tty, question.constData(), size_t(question.size()));
    QByteArray line;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n')
        line.append(c);
    if (terminal)
        tcsetattr(tty, TCSAFLUSH, &saved);
    [[maybe_unused]] const ssize_t newline = ::write(tty, "\n", 1);
    ::close(tty);
    return QString::fromUtf8(line);
}

// Installs sp_password, or says why not. The procedure runs as a role that may read the stored
// password verifiers, which only a superuser can make, and it needs the extension pgcrypto.
bool installPasswordProcedure(Driver& driver) {
    const QString notInstalled = QStringLiteral("The password procedure sp_password was not installed: ");
    auto superuser = driver.prepare(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"));
    superuser->execute();
    if (!superuser->fetch() || !superuser->value(0).toBool()) {
        print(stderr, notInstalled + QStringLiteral(
            "it needs a superuser login, which may create the role pubs_password_keeper that reads "
            "the stored passwords' verifiers, and the extension pgcrypto. Run create-server again "
            "as a superuser to add it."));
        return false;
    }
    auto pgcrypto = driver.prepare(QStringLiteral("SELECT count(*) FROM pg_available_extensions WHERE name = 'pgcrypto'"));
    pgcrypto->execute();
    if (!pgcrypto->fetch() || pgcrypto->value(0).toInt() == 0) {
        print(stderr, notInstalled + QStringLiteral(
            "the server lacks the extension pgcrypto. Install the server's contrib modules (on "
            "Debian they come with the package postgresql-NN) and run create-server again."));
        return false;
    }
    run(driver, serverSql(QStringLiteral("sp_password.sql")));
    return true;
}

void createServer(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates the pubs database on a PostgreSQL server, or completes it. The password comes "
        "from PUBS_PASSWORD or is asked on the terminal."));
    const QCommandLineOption& host = kHost;
    const QCommandLineOption& database = kDatabase;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("A login that may create databases."),
                                  QStringLiteral("U"));
    parser.addOptions({host, user, database, kAuthors});
    parse(parser, arguments);
    requireServerOptions(parser, QStringLiteral("create-server"), user);
    // The name stands in CREATE DATABASE, where no value can be bound.
    const QString name = parser.value(database);
    if (!QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$")).match(name).hasMatch())
        throw UsageError{QStringLiteral("The database name '%1' may only hold letters, digits and _.").arg(name)};
    const qint64 authors = syntheticAuthors(parser);
    const QString password = qEnvironmentVariableIsSet("PUBS_PASSWORD")
                                 ? qEnvironmentVariable("PUBS_PASSWORD")
                                 : askPassword(QStringLiteral("Password of %1: ").arg(parser.value(user)));

    ConnectInfo info{QStringLiteral("PostgreSQL"), parser.value(host), QStringLiteral("postgres"),
                     parser.value(user), password};
    {
        auto server = openDriver(info);
        auto exists = server->prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
        exists->bind(0, name, ParamType::Text);
        exists->execute();
        if (exists->fetch() && exists->value(0).toLongLong() == 0)
            run(*server, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    }
    info.database = name;
    auto driver = openDriver(info);
    driver->executeScript(serverSql(QStringLiteral("pubs_schema.sql")));
    driver->executeScript(serverSql(QStringLiteral("pubs_procedures.sql")));
    if (authors < 0) {
        // In one session: the prologue's temporary table lives only as long as it.
        driver->beginTransaction(TransactionKind::Write);
        driver->executeScript(serverSql(QStringLiteral("sample_data_prologue.sql")) +
                              embedded::sampleDataSql() + serverSql(QStringLiteral("sample_data_epilogue.sql")));
        driver->commit();
    } else {
        embedded::addSyntheticAuthors(*driver, authors);
    }
    if (installPasswordProcedure(*driver))
        print(stdout, QStringLiteral("The database %1 on %2 is ready.").arg(name, info.location));
    else
        print(stdout, QStringLiteral("The database %1 on %2 is ready, without the password procedure.")
                          .arg(name, info.location));
}

void defineDsn(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Defines the ODBC data source pubs for a PostgreSQL server in the user's odbc.ini "
        "($ODBCINI, else ~/.odbc.ini), replacing an earlier definition. No password is written: "
        "the programs take it from PUBS_PASSWORD, the keyring or their login dialog."));
    const QCommandLineOption& host = kHost;
    const QCommandLineOption& database = kDatabase;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The login the programs use."),
                                  QStringLiteral("U"));
    parser.addOptions({host, user, database});
    parse(parser, arguments);
    requireServerOptions(parser, QStringLiteral("define-dsn"), user);
    const ConnectInfo info{QStringLiteral("PostgreSQL"), parser.value(host), parser.value(database),
                           parser.value(user), {}};
    definePostgresDataSource(QStringLiteral("pubs"), info);
    print(stdout, QStringLiteral("Defined the ODBC data source pubs: database %1 on %2, user %3.")
                      .arg(info.database, info.location, info.user));
}

}  // namespace

int main(int argc, char* argv[]) {
    pubs::sql::keepMemoryPrivate();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kTool);
    QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (arguments.size() > 1)
        arguments.removeAt(1);  // the rest parses as the command's own command line
    try {
        if (command == QLatin1String("create-sqlite"))
            createSqlite(arguments);
        else if (command == QLatin1String("create-server"))
            createServer(arguments);
        else if (command == QLatin1String("define-dsn"))
            defineDsn(arguments);
        else if (command == QLatin1String("create-codevalues"))
            createCodeValues(arguments);
        else
            throw UsageError{command.isEmpty() ? QStringLiteral("No command given.")
                                               : QStringLiteral("Unknown command '%1'.").arg(command)};
    } catch (const UsageError& error) {
        print(stderr, error.message);
        print(stderr, QStringLiteral("Usage: pubs-admin create-sqlite PATH [--authors N]\n"
                                     "       pubs-admin create-server --host H[:port] --user U "
                                     "[--database pubs] [--authors N]\n"
                                     "       pubs-admin define-dsn --host H[:port] --user U [--database pubs]\n"
                                     "       pubs-admin create-codevalues PATH [--replace]"));
        return 2;
    } catch (const Error& error) {
        print(stderr, error.text());
        return 1;
    }
    return 0;
}
