// pubs-admin: creates a pubs database.
//
//   pubs-admin create-sqlite PATH [--authors N]
//   pubs-admin create-server --host H[:port] --user U [--database pubs] [--authors N]
//   pubs-admin define-dsn --host H[:port] --user U [--database pubs]
//   pubs-admin create-codevalues PATH [--replace]
//
// A new database holds the tables and the sample data; with --authors it holds the tables and N
// synthetic authors instead. create-server makes the database on a PostgreSQL server when it is
// not there and may be run again on one that has it, which adds only what is missing; it says
// what each step did, and on a failure what is in place. Run by a superuser, it also installs
// the password procedure sp_password. In a database that an ordinary login owns, a superuser's
// run does no more than that: the tables and data are the owner's to make (the README's route
// runs create-server as that login first). The server's password comes from PUBS_PASSWORD or is
// asked on the terminal, never from the command line, which other users of the machine can read.
// define-dsn writes the ODBC data source pubs for such a server into the user's odbc.ini, where
// the remote-data programs look for it; it writes no password. create-codevalues writes the
// sample desktop database of the code-value combo's demo.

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

#include <functional>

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

// A step of create-server that failed: what it was doing, the server's error, and what was in
// place before it.
struct StepFailed {
    QString step;
    Error error;
    QStringList inPlace;
};

// Flushed at once, so that the report and its errors keep their order where both go to one file.
void print(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
    std::fflush(stream);
}

// What create-server says as it goes: a line for each step that is done, and on a failure what
// is in place and what to run next.
class StepReport {
public:
    // Runs the step `doing` ("Creating the tables"), which on success puts `thing` in place
    // ("the tables") and says `done`; a failure is thrown as StepFailed.
    template <typename Work>
    void run(const QString& doing, const QString& thing, const QString& done, const Work& work) {
        try {
            work();
        } catch (const Error& error) {
            throw StepFailed{doing, error, inPlace_};
        }
        if (!thing.isEmpty())
            inPlace_.append(thing);
        if (!done.isEmpty())
            print(stdout, done);
    }

private:
    QStringList inPlace_;
};

// A count of synthetic authors added so far, rewritten in place on a terminal and not written
// elsewhere (a log or a pipe would get a line for each update).
class AuthorsProgress {
public:
    explicit AuthorsProgress(qint64 total) : total_(total), shown_(::isatty(STDOUT_FILENO) == 1) {}
    void operator()(qint64 done) {
        if (!shown_)
            return;
        std::fputs(qPrintable(QStringLiteral("\rAdding authors: %1 of %2").arg(done).arg(total_)), stdout);
        if (done == total_)
            std::fputs("\n", stdout);
        std::fflush(stdout);
    }

private:
    qint64 total_;
    bool shown_;
};

QString serverSql(const QString& name) {
    QFile file(QStringLiteral(":/pubs/server/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error::layer(status::kFail, QStringLiteral("Missing resource %1.").arg(name), kTool);
    return QString::fromUtf8(file.readAll());
}

void run(Driver& driver, const QString& sql) {
    driver.prepare(sql)->execute();
}

// A command of pubs-admin: its name, what follows the name on a command line, what it does (a
// line for the list of commands, then more for its own help), and its run on the arguments
// after its name, which says whether all went well.
struct Command {
    QString name;
    QString synopsis;
    QString summary;
    QString details;
    std::function<bool(const Command&, const QStringList&)> run;
};

// The options of `command` from `arguments`; --help prints the command's help and ends the
// program.
void parse(QCommandLineParser& parser, const QStringList& arguments, const Command& command) {
    parser.setApplicationDescription(command.details.isEmpty() ? command.summary
                                                               : command.summary + u'\n' + command.details);
    // Not Qt's help option, whose --help-all would list Qt's options, which pubs-admin has none of.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Displays this help."));
    parser.addOption(helpOption);
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(helpOption)) {
        // Qt's usage line names the program as it was started, without the command.
        const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
        std::fputs(qPrintable(parser.helpText().replace(0, started.size(),
                                                        QStringLiteral("Usage: %1 %2").arg(kTool, command.name))),
                   stdout);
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

bool createSqlite(const Command& command, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to create."));
    parser.addOption(kAuthors);
    parse(parser, arguments, command);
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
    return true;
}

bool createCodeValues(const Command& command, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The database file to write."));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace a file that is there."));
    parser.addOption(replace);
    parse(parser, arguments, command);
    if (parser.positionalArguments().size() != 1)
        throw UsageError{QStringLiteral("create-codevalues needs one PATH.")};
    print(stdout, pubs::admin::createCodeValues(parser.positionalArguments().front(),
                                                parser.isSet(replace) ? pubs::admin::Existing::Replace
                                                                      : pubs::admin::Existing::Refuse));
    return true;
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

// Installs sp_password in one transaction. It runs as a role that may read the stored
// password verifiers, which only a superuser can make.
void installPasswordProcedure(Driver& driver) {
    driver.beginTransaction(TransactionKind::Write);
    driver.executeScript(serverSql(QStringLiteral("sp_password.sql")));
    driver.commit();
}

// Who runs create-server, and who owns its database (empty while there is none).
struct Logins {
    QString self;
    bool selfIsSuperuser = false;
    QString owner;
    bool ownerIsSuperuser = false;
};

// Whether a superuser installed sp_password here before: the keeper owns it.
bool hasPasswordProcedure(Driver& driver) {
    auto st = driver.prepare(QStringLiteral(
        "SELECT count(*) FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_roles r ON r.oid = p.proowner "
        "WHERE p.oid = pg_catalog.to_regprocedure('public.sp_password(text, text)') AND r.rolname = 'pubs_password_keeper'"));
    st->execute();
    return st->fetch() && st->value(0).toInt() > 0;
}

// The tables that pubs_schema.sql makes and the database of `driver` lacks, as the server names
// them (unquoted names fold to lower case).
QStringList missingTables(Driver& driver) {
    static const QRegularExpression created(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS (\w+))"));
    QStringList missing;
    for (const QRegularExpressionMatch& table : created.globalMatch(serverSql(QStringLiteral("pubs_schema.sql"))))
        missing.append(table.captured(1).toLower());
    auto present = driver.prepare(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = 'public'"));
    present->execute();
    while (present->fetch())
        missing.removeAll(present->value(0).toString());
    return missing;
}

Logins loginsOf(Driver& server, const QString& database) {
    auto st = server.prepare(QStringLiteral(
        "SELECT me.rolname, me.rolsuper, owner.rolname, owner.rolsuper FROM pg_catalog.pg_roles me "
        "LEFT JOIN pg_catalog.pg_database d ON d.datname = ? "
        "LEFT JOIN pg_catalog.pg_roles owner ON owner.oid = d.datdba "
        "WHERE me.rolname = current_user"));
    st->bind(0, database, ParamType::Text);
    st->execute();
    if (!st->fetch())
        throw Error::layer(status::kFail, QStringLiteral("The server does not know the login it connected."), kTool);
    return {st->value(0).toString(), st->value(1).toBool(), st->value(2).toString(), st->value(3).toBool()};
}

// Whether the database is ready; why not is said.
bool createServer(const Command& command, const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption& host = kHost;
    const QCommandLineOption& database = kDatabase;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("A login that may create databases."),
                                  QStringLiteral("U"));
    parser.addOptions({host, user, database, kAuthors});
    parse(parser, arguments, command);
    requireServerOptions(parser, command.name, user);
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
    StepReport report;
    std::unique_ptr<Driver> server;
    report.run(QStringLiteral("Connecting to the server %1").arg(info.location), {}, {},
               [&] { server = openDriver(info); });
    Logins logins;
    QString found;
    report.run(QStringLiteral("Creating the database %1").arg(name), QStringLiteral("the database %1").arg(name), {}, [&] {
        logins = loginsOf(*server, name);
        found = QStringLiteral("Found the database %1 on %2.").arg(name, info.location);
        if (logins.owner.isEmpty()) {
            run(*server, QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
            found = QStringLiteral("Created the database %1 on %2.").arg(name, info.location);
            logins.owner = logins.self;
            logins.ownerIsSuperuser = logins.selfIsSuperuser;
        }
    });
    print(stdout, found);
    server.reset();
    // A superuser does not write into a database that an ordinary login owns: the triggers,
    // rules and settings that login may have put there would run as the superuser. It installs
    // the password procedure only, over a connection whose names none of that login's reach.
    const bool othersDatabase = logins.selfIsSuperuser && !logins.ownerIsSuperuser;
    info.database = name;
    std::unique_ptr<Driver> driver;
    report.run(QStringLiteral("Connecting to the database %1").arg(name), {}, {},
               [&] { driver = othersDatabase ? openPostgresInCatalog(info) : openDriver(info); });
    if (othersDatabase) {
        print(stdout, QStringLiteral("The database belongs to the login %1, who makes its tables, stored procedures "
                                     "and data: a superuser writes nothing into them.").arg(logins.owner));
    } else {
        report.run(QStringLiteral("Creating the tables"), QStringLiteral("its tables"),
                   QStringLiteral("The tables are in place."),
                   [&] { driver->executeScript(serverSql(QStringLiteral("pubs_schema.sql"))); });
        report.run(QStringLiteral("Creating the stored procedures"), QStringLiteral("its stored procedures"),
                   QStringLiteral("The stored procedures are in place."),
                   [&] { driver->executeScript(serverSql(QStringLiteral("pubs_procedures.sql"))); });
        if (authors < 0) {
            report.run(QStringLiteral("Loading the sample data"), QStringLiteral("the sample data"),
                       QStringLiteral("The sample data is in place."), [&] {
                           // In one session: the prologue's temporary table lives only as long as it.
                           driver->beginTransaction(TransactionKind::Write);
                           driver->executeScript(serverSql(QStringLiteral("sample_data_prologue.sql")) +
                                                 embedded::sampleDataSql() +
                                                 serverSql(QStringLiteral("sample_data_epilogue.sql")));
                           driver->commit();
                       });
        } else {
            report.run(QStringLiteral("Adding %1 synthetic authors").arg(authors),
                       QStringLiteral("%1 synthetic authors").arg(authors),
                       QStringLiteral("The %1 synthetic authors are in place.").arg(authors),
                       [&] { embedded::addSyntheticAuthors(*driver, authors, AuthorsProgress(authors)); });
        }
    }
    if (logins.selfIsSuperuser) {
        report.run(QStringLiteral("Installing the password procedure sp_password"), {},
                   QStringLiteral("Installed the password procedure sp_password."),
                   [&] { installPasswordProcedure(*driver); });
    } else {
        bool installed = false;
        report.run(QStringLiteral("Looking for the password procedure"), {}, {},
                   [&] { installed = hasPasswordProcedure(*driver); });
        if (!installed) {
            print(stdout, QStringLiteral(
                "The password procedure sp_password was not installed: it needs a superuser login, which "
                "may create the role pubs_password_keeper that reads the stored passwords' verifiers. Run "
                "create-server again as a superuser to add it."));
            print(stdout, QStringLiteral("The database %1 on %2 is ready, without the password procedure.")
                              .arg(name, info.location));
            return true;
        }
        print(stdout, QStringLiteral("The password procedure sp_password is installed."));
    }
    QStringList missing;
    if (othersDatabase)
        report.run(QStringLiteral("Looking for the tables"), {}, {}, [&] { missing = missingTables(*driver); });
    if (!missing.isEmpty()) {
        print(stderr, QStringLiteral("The database %1 is not ready: it lacks the tables %2. Its owner makes them: run "
                                     "create-server --user %3 with the same --host and --database.")
                          .arg(name, missing.join(QStringLiteral(", ")), logins.owner));
        return false;
    }
    print(stdout, QStringLiteral("The database %1 on %2 is ready.").arg(name, info.location));
    return true;
}

bool defineDsn(const Command& command, const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption& host = kHost;
    const QCommandLineOption& database = kDatabase;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The login the programs use."),
                                  QStringLiteral("U"));
    parser.addOptions({host, user, database});
    parse(parser, arguments, command);
    requireServerOptions(parser, command.name, user);
    const ConnectInfo info{QStringLiteral("PostgreSQL"), parser.value(host), parser.value(database),
                           parser.value(user), {}};
    definePostgresDataSource(QStringLiteral("pubs"), info);
    print(stdout, QStringLiteral("Defined the ODBC data source pubs: database %1 on %2, user %3.")
                      .arg(info.database, info.location, info.user));
    return true;
}

const QList<Command>& commands() {
    static const QList<Command> list = {
        {QStringLiteral("create-sqlite"), QStringLiteral("PATH [--authors N]"),
         QStringLiteral("Creates an embedded pubs database at PATH."), {}, createSqlite},
        {QStringLiteral("create-server"), QStringLiteral("--host H[:port] --user U [--database pubs] [--authors N]"),
         QStringLiteral("Creates the pubs database on a PostgreSQL server, or completes it."),
         QStringLiteral("The password comes from PUBS_PASSWORD or is asked on the terminal."), createServer},
        {QStringLiteral("define-dsn"), QStringLiteral("--host H[:port] --user U [--database pubs]"),
         QStringLiteral("Defines the ODBC data source pubs for a PostgreSQL server."),
         QStringLiteral("It is written into the user's odbc.ini ($ODBCINI, else ~/.odbc.ini), replacing an\n"
                        "earlier definition. No password is written: the programs take it from\n"
                        "PUBS_PASSWORD, the keyring or their login dialog."),
         defineDsn},
        {QStringLiteral("create-codevalues"), QStringLiteral("PATH [--replace]"),
         QStringLiteral("Writes the sample desktop database CodeValues.mdb at PATH."), {}, createCodeValues},
    };
    return list;
}

// Each command with what follows it, one a line, the first after `first`, the others indented
// as deep.
QString synopses(const QString& first) {
    QStringList lines;
    for (const Command& command : commands())
        lines.append(QStringLiteral("%1 %2 %3").arg(kTool, command.name, command.synopsis));
    return first + lines.join(u'\n' + QString(first.size(), u' '));
}

QString help() {
    QString text = synopses(QStringLiteral("Usage: ")) +
                   QStringLiteral("\n\nCreates the pubs database, embedded or on a PostgreSQL server, the ODBC data\n"
                                  "source pubs, and the sample desktop database of Codepickdemo.\n\nCommands:\n");
    for (const Command& command : commands())
        text += QStringLiteral("  %1  %2\n").arg(command.name, -18).arg(command.summary);
    return text + QStringLiteral("\nOptions:\n"
                                 "  -h, --help     Displays this help.\n"
                                 "  -v, --version  Displays version information.\n"
                                 "\n%1 COMMAND --help describes a command and its options.\n").arg(kTool);
}

}  // namespace

int main(int argc, char* argv[]) {
    pubs::sql::keepMemoryPrivate();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kTool);
    try {
        // pubs-admin's own options stand before the command; what follows it is the command's.
        QCommandLineParser parser;
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, {});
        const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")}, {});
        parser.addOptions({helpOption, versionOption});
        if (!parser.parse(QCoreApplication::arguments()))
            throw UsageError{parser.errorText()};
        if (parser.isSet(helpOption)) {
            std::fputs(qPrintable(help()), stdout);
            return 0;
        }
        if (parser.isSet(versionOption)) {
            print(stdout, QStringLiteral("%1 %2").arg(kTool, QStringLiteral(PUBS_VERSION)));
            return 0;
        }
        const QString command = parser.positionalArguments().value(0);
        const QStringList arguments = QStringList{QCoreApplication::arguments().constFirst()} +
                                      parser.positionalArguments().mid(1);
        const auto known = std::find_if(commands().begin(), commands().end(),
                                        [&](const Command& c) { return c.name == command; });
        if (known == commands().end())
            throw UsageError{command.isEmpty() ? QStringLiteral("No command given.")
                                               : QStringLiteral("Unknown command '%1'.").arg(command)};
        return known->run(*known, arguments) ? 0 : 1;
    } catch (const UsageError& error) {
        print(stderr, error.message);
        print(stderr, synopses(QStringLiteral("Usage: ")));
        print(stderr, QStringLiteral("%1 --help lists the commands.").arg(kTool));
        return 2;
    } catch (const StepFailed& failed) {
        print(stderr, QStringLiteral("%1 failed: %2").arg(failed.step, failed.error.text()));
        if (failed.inPlace.isEmpty())
            print(stderr, QStringLiteral("Nothing was changed."));
        else
            print(stderr, QStringLiteral("In place before that: %1.").arg(failed.inPlace.join(QStringLiteral(", "))));
        print(stderr, QStringLiteral("Once that is put right, run the same command again: it keeps what is in "
                                     "place and adds what is missing."));
        return 1;
    } catch (const Error& error) {
        print(stderr, error.text());
        return 1;
    }
}
