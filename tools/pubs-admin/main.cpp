// pubs-admin: creates a pubs database.
//
//   pubs-admin create-sqlite PATH [--authors N]
//   pubs-admin create-server --host H[:port] --user U [--database pubs] [--authors N]
//
// A new database holds the tables and the sample data; with --authors it holds the tables
// and N synthetic authors instead. create-server makes the database on a PostgreSQL server
// when it is not there and may be run again on one that has it. The server's password comes
// from PUBS_PASSWORD or is asked on the terminal, never from the command line, which other
// users of the machine can read.

#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/provider.h"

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
    if (authors < 0) {
        embedded::createDatabase(path, embedded::Contents::SampleData);
    } else {
        embedded::createDatabase(path, embedded::Contents::Schema);
        embedded::addSyntheticAuthors(*embedded::open(path), authors);
    }
    print(stdout, QStringLiteral("Created the database %1.").arg(path));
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

void createServer(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates the pubs database on a PostgreSQL server, or completes it. The password comes "
        "from PUBS_PASSWORD or is asked on the terminal."));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("The server: host[:port]."),
                                  QStringLiteral("H"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("A login that may create databases."),
                                  QStringLiteral("U"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("The database (pubs)."),
                                      QStringLiteral("NAME"), QStringLiteral("pubs"));
    parser.addOptions({host, user, database, kAuthors});
    parse(parser, arguments);
    if (!parser.isSet(host) || !parser.isSet(user) || !parser.positionalArguments().isEmpty())
        throw UsageError{QStringLiteral("create-server needs --host and --user.")};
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
    run(*driver, serverSql(QStringLiteral("pubs_schema.sql")));
    run(*driver, serverSql(QStringLiteral("pubs_procedures.sql")));
    if (authors < 0) {
        // In one session: the prologue's temporary table lives only as long as it.
        driver->beginTransaction(TransactionKind::Write);
        run(*driver, serverSql(QStringLiteral("sample_data_prologue.sql")) + embedded::sampleDataSql() +
                         serverSql(QStringLiteral("sample_data_epilogue.sql")));
        driver->commit();
    } else {
        embedded::addSyntheticAuthors(*driver, authors);
    }
    print(stdout, QStringLiteral("The database %1 on %2 is ready.").arg(name, info.location));
}

}  // namespace

int main(int argc, char* argv[]) {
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
        else
            throw UsageError{command.isEmpty() ? QStringLiteral("No command given.")
                                               : QStringLiteral("Unknown command '%1'.").arg(command)};
    } catch (const UsageError& error) {
        print(stderr, error.message);
        print(stderr, QStringLiteral("Usage: pubs-admin create-sqlite PATH [--authors N]\n"
                                     "       pubs-admin create-server --host H[:port] --user U "
                                     "[--database pubs] [--authors N]"));
        return 2;
    } catch (const Error& error) {
        print(stderr, error.text());
        return 1;
    }
    return 0;
}
