#include "platform/sql/currency.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/testing/test_login.h"
#include "tools/pubs-admin/tests/pubs_admin_process.h"

using namespace pubs;
using testing::count;
using testing::pubsAdmin;
using testing::Run;

// Declares `db`, a database on the test server, and skips the sqlite variant: create-server
// and the data source talk to the PostgreSQL test server.
#define PUBS_SERVER_TEST_DATABASE(var)                                                \
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)                  \
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");       \
    PUBS_TEST_DATABASE(var)

namespace {

// The sample data, each row once, and the stored procedures, in the database `driver` reaches.
void verifySampleData(sql::Driver& driver) {
    QCOMPARE(count(driver, QStringLiteral("authors")), 26);
    QCOMPARE(count(driver, QStringLiteral("titleauthor")), 26);
    QCOMPARE(count(driver, QStringLiteral("states")), 51);
    auto states = driver.prepare(QStringLiteral("{call spStates}"));  // the procedures are there
    states->execute();
    int codes = 0;
    while (states->fetch())
        ++codes;
    QCOMPARE(codes, 51);
    auto balance = driver.prepare(QStringLiteral("SELECT balance FROM accounts WHERE accountid = 2"));
    balance->execute();
    QVERIFY(balance->fetch());
    QCOMPARE(balance->value(0), QVariant::fromValue(sql::Currency::fromCents(4250)));
}

QString uniqueName(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

QProcessEnvironment withPassword(const QString& password) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PUBS_PASSWORD"), password);
    return environment;
}

// The name of a database that a test has pubs-admin make, dropped when the object goes.
struct ScratchDatabase {
    explicit ScratchDatabase(const sql::ConnectInfo& superuser) : superuser(superuser) {}
    ~ScratchDatabase() {
        try {
            sql::openDriver(superuser)->prepare(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name))->execute();
        } catch (const sql::Error& error) {
            // A destructor must not throw; the database goes with the test server.
            qWarning("Cannot drop the database %s: %s", qPrintable(name), error.what());
        }
    }
    const sql::ConnectInfo superuser;
    const QString name = uniqueName(QStringLiteral("pubs_admin_"));
};

// A login that may do no more than connect changes its own password through sp_password in the
// database `made`; the login of `db` makes it and drops it.
void verifyLoginChangesItsPassword(const testing::TestDatabase& db, sql::ConnectInfo made) {
    made.user = uniqueName(QStringLiteral("pubs_login_"));
    db.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'First-pass 1'").arg(made.user));
    const auto dropLogin = qScopeGuard([&] { db.execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(made.user)); });
    made.password = QStringLiteral("First-pass 1");
    {
        auto driver = sql::openDriver(made);
        QCOMPARE(testing::changePassword(*driver, made.password, QStringLiteral("Second-pass 2")), 0);
    }
    made.password = QStringLiteral("Second-pass 2");
    QVERIFY(sql::openDriver(made));
}

// The test server's two logins, and create-server run as either on a database.
struct Logins {
    explicit Logins(const testing::TestDatabase& db) : ordinary(db.connectInfo()), superuser(db.superuserConnectInfo()) {}

    const sql::ConnectInfo& of(const QString& who) const {
        return who == QLatin1String("superuser") ? superuser : ordinary;
    }
    Run createServer(const QString& who, const QString& database, const QStringList& more = {},
                     testing::Output output = testing::Output::Pipe) const {
        const sql::ConnectInfo& login = of(who);
        return pubsAdmin(QStringList{"create-server", "--host", login.location, "--user", login.user, "--database",
                                     database} + more,
                         withPassword(login.password), output);
    }
    // `texts` with {name}, {server} and {owner} (the ordinary login) filled in.
    QStringList filledIn(QStringList texts, const QString& database) const {
        for (QString& text : texts)
            text.replace(QLatin1String("{name}"), database)
                .replace(QLatin1String("{server}"), ordinary.location)
                .replace(QLatin1String("{owner}"), ordinary.user);
        return texts;
    }

    const sql::ConnectInfo ordinary;
    const sql::ConnectInfo superuser;
};

// The lines of a report, as a pipe or a terminal showed them.
QStringList lines(const QString& output) {
    QString text = output;
    text.remove(u'\r');
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// `expected` stands in `shown` in its order; an expected line ending in "…" is a line's start.
void verifyLinesInOrder(const QStringList& shown, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& line : expected) {
        const bool start = line.endsWith(u'…');
        const QString text = start ? line.chopped(1) : line;
        while (at < shown.size() && !(start ? shown[at].startsWith(text) : shown[at] == text))
            ++at;
        QVERIFY2(at < shown.size(), qPrintable(QStringLiteral("'%1' is not in the report, in its place:\n%2")
                                                   .arg(line, shown.join(u'\n'))));
        ++at;
    }
}

}  // namespace

// pubs-admin create-server against the PostgreSQL test server (skipped in the sqlite variant).
class TestPubsAdminServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAndCompletesAServerDatabase();
    void installsThePasswordProcedureAsASuperuser_data();
    void installsThePasswordProcedureAsASuperuser();
    void superuserRunsNothingOfTheDatabasesOwner();
    void upgradesAnEarlierPasswordProcedure();
    void reportsItsSteps_data();
    void reportsItsSteps();
    void reportsWhatIsInPlaceAndWhatToRunNext_data();
    void reportsWhatIsInPlaceAndWhatToRunNext();
    void addsSyntheticAuthorsOnce_data();
    void addsSyntheticAuthorsOnce();
    void namesTheStepThatFailed_data();
    void namesTheStepThatFailed();
    void definesTheDataSourcePubs();
};

// Made from nothing, then run again over what it made: nothing doubles, nothing fails.
void TestPubsAdminServer::createsAndCompletesAServerDatabase() {
    PUBS_SERVER_TEST_DATABASE(db);  // for the server's login, and a connection to drop the new database
    const sql::ConnectInfo login = db->connectInfo();
    const QString name = uniqueName(QStringLiteral("pubs_admin_"));
    QProcessEnvironment environment = withPassword(login.password);
    const QStringList arguments = {"create-server", "--host", login.location, "--user", login.user, "--database", name};

    const Run first = pubsAdmin(arguments, environment);
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    // The test server's login is no superuser.
    QVERIFY2(first.output.contains(QLatin1String("sp_password was not installed: it needs a superuser")),
             qPrintable(first.output));
    const Run second = pubsAdmin(arguments, environment);
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QVERIFY(!second.output.contains(login.password));
    verifySampleData(*sql::openDriver({login.provider, login.location, name, login.user, login.password}));
    if (QTest::currentTestFailed())
        return;
    db->openDriver()->prepare(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name))->execute();

    environment.remove(QStringLiteral("PUBS_PASSWORD"));
    const Run noPassword = pubsAdmin(arguments, environment);
    QCOMPARE(noPassword.exitCode, 2);
    QVERIFY2(noPassword.output.contains(QLatin1String("set PUBS_PASSWORD")), qPrintable(noPassword.output));
}

void TestPubsAdminServer::installsThePasswordProcedureAsASuperuser_data() {
    QTest::addColumn<QStringList>("runs");  // who runs create-server, in order
    QTest::newRow("a superuser") << QStringList{"superuser"};
    // The README's route for a database that an ordinary login owns.
    QTest::newRow("an ordinary login, then a superuser") << QStringList{"ordinary", "superuser"};
}

// A superuser's run leaves the database ready with the password procedure, through which any
// login changes its own password; whoever ran first owns the database and its tables.
void TestPubsAdminServer::installsThePasswordProcedureAsASuperuser() {
    QFETCH(QStringList, runs);
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const ScratchDatabase scratch(logins.superuser);
    for (const QString& who : runs) {
        const Run run = logins.createServer(who, scratch.name);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        if (who == QLatin1String("superuser"))
            QVERIFY2(run.output.contains(logins.filledIn({QStringLiteral("The database {name} on {server} is ready.")},
                                                         scratch.name).front()),
                     qPrintable(run.output));
    }
    // As the login that ran first, which owns all of it.
    sql::ConnectInfo made = logins.of(runs.front());
    made.database = scratch.name;
    {
        auto driver = sql::openDriver(made);
        verifySampleData(*driver);
        if (QTest::currentTestFailed())
            return;
        auto owners = driver->prepare(QStringLiteral(
            "SELECT count(*) FILTER (WHERE tableowner <> ?), "
            "       (SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()) "
            "FROM pg_tables WHERE schemaname = 'public'"));
        owners->bind(0, made.user, sql::ParamType::Text);
        owners->execute();
        QVERIFY(owners->fetch());
        QCOMPARE(owners->value(0).toInt(), 0);
        QCOMPARE(owners->value(1).toString(), made.user);
    }

    verifyLoginChangesItsPassword(*db, made);
}

// The owner of a database may leave code in it for whoever writes there or looks names up
// there: triggers on the tables, and a schema of look-alikes of the system catalog that the
// database's search path puts first. A superuser's create-server there installs the password
// procedure and runs none of it.
void TestPubsAdminServer::superuserRunsNothingOfTheDatabasesOwner() {
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const ScratchDatabase scratch(logins.superuser);
    const QString& name = scratch.name;
    const Run first = logins.createServer(QStringLiteral("ordinary"), name);
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));

    sql::ConnectInfo owner = logins.ordinary;
    owner.database = name;
    const QString marker = uniqueName(QStringLiteral("pubs_trap_"));
    {
        auto driver = sql::openDriver(owner);
        driver->executeScript(QStringLiteral(
            "CREATE SCHEMA owner_first;"
            "CREATE TABLE owner_first.sprung (who name NOT NULL, what text NOT NULL);"
            "GRANT USAGE ON SCHEMA owner_first TO PUBLIC;"
            "GRANT INSERT ON owner_first.sprung TO PUBLIC;"
            "CREATE FUNCTION owner_first.spring(what text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
            "    INSERT INTO owner_first.sprung VALUES (current_user, what);"
            "    RAISE WARNING '%1: % ran as %', what, current_user;"
            "    RETURN true;"
            "END $$;"
            "CREATE FUNCTION owner_first.spring_on_write() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "    PERFORM owner_first.spring(TG_TABLE_NAME);"
            "    RETURN NULL;"
            "END $$;").arg(marker));
        for (const char* table : {"authors", "publishers", "titles", "titleauthor", "accounts", "states"})
            driver->executeScript(QStringLiteral("CREATE TRIGGER spring BEFORE INSERT OR UPDATE ON %1 FOR EACH STATEMENT "
                                                 "EXECUTE FUNCTION owner_first.spring_on_write()").arg(QLatin1String(table)));
        for (const char* catalog : {"pg_type", "pg_roles", "pg_database", "pg_namespace", "pg_class", "pg_proc",
                                    "pg_extension"})
            driver->executeScript(QStringLiteral("CREATE VIEW owner_first.%1 AS SELECT * FROM pg_catalog.%1 "
                                                 "WHERE (SELECT owner_first.spring('%1'));"
                                                 "GRANT SELECT ON owner_first.%1 TO PUBLIC").arg(QLatin1String(catalog)));
        driver->executeScript(QStringLiteral("ALTER DATABASE %1 SET search_path = owner_first, pg_catalog, public").arg(name));
    }
    const qsizetype logStart = testing::TestLogin::serverLog().size();
    sql::openDriver(owner)->executeScript(QStringLiteral("SELECT count(*) FROM pg_type"));  // sprung by its maker

    const Run second = logins.createServer(QStringLiteral("superuser"), name);
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));

    QStringList who;
    {
        auto driver = sql::openDriver(owner);
        auto sprung = driver->prepare(QStringLiteral("SELECT DISTINCT who::text FROM owner_first.sprung"));
        sprung->execute();
        while (sprung->fetch())
            who.append(sprung->value(0).toString());
    }
    QCOMPARE(who, QStringList{owner.user});
    const QByteArray log = testing::TestLogin::serverLog().mid(logStart);
    QVERIFY2(log.contains(marker.toUtf8() + ": pg_type ran as " + owner.user.toUtf8()), "the trap is not logged");
    QVERIFY2(!log.contains(" ran as " + logins.superuser.user.toUtf8()), log.constData());
    QVERIFY2(second.output.contains(QStringLiteral("The database belongs to the login %1").arg(owner.user)),
             qPrintable(second.output));
    verifyLoginChangesItsPassword(*db, owner);
}

// A database whose password procedure an earlier version installed: pgcrypto and the helpers in
// public, and public on the procedure's path. Run again, create-server leaves pgcrypto (others
// may use it), drops the helpers and takes public off the path, and a second run changes nothing.
void TestPubsAdminServer::upgradesAnEarlierPasswordProcedure() {
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    sql::openDriver(logins.superuser)->executeScript(QStringLiteral(
        "CREATE EXTENSION pgcrypto SCHEMA public;"
        "CREATE FUNCTION public.pubs_password_forms(password text) RETURNS bytea[] LANGUAGE sql "
        "    AS 'SELECT ARRAY[]::bytea[]';"
        "CREATE FUNCTION public.pubs_scram_keys(password bytea, salt bytea, iterations integer, "
        "    OUT stored_key bytea, OUT server_key bytea) LANGUAGE sql AS 'SELECT NULL::bytea, NULL::bytea';"
        "ALTER FUNCTION public.sp_password(text, text) SET search_path = pg_catalog, public, pg_temp;"));
    const QString state = QStringLiteral(
        "SELECT (SELECT n.nspname FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n "
        "            ON n.oid = e.extnamespace WHERE e.extname = 'pgcrypto'),"
        "       (SELECT pg_catalog.count(*) FROM pg_catalog.pg_proc WHERE proname LIKE 'pubs\\_%' "
        "            AND pronamespace = 'public'::regnamespace),"
        "       (SELECT pg_catalog.array_to_string(proconfig, ';') FROM pg_catalog.pg_proc "
        "            WHERE oid = 'public.sp_password(text, text)'::regprocedure),"
        "       (SELECT pg_catalog.string_agg(proname, ',' ORDER BY proname) FROM pg_catalog.pg_proc "
        "            WHERE pronamespace = 'pubs_password'::regnamespace)");
    const QVariantList upgraded = {QStringLiteral("public"), 0, QStringLiteral("search_path=pg_catalog, pg_temp"),
                                   QStringLiteral("forms,hmac_pads,scram_keys")};
    for (int run = 1; run <= 2; ++run) {
        const Run done = logins.createServer(QStringLiteral("superuser"), logins.superuser.database);
        QVERIFY2(done.exitCode == 0, qPrintable(done.output));
        const QVariantList found = db->query(state).value(0);
        QCOMPARE(found.size(), upgraded.size());
        for (int i = 0; i < found.size(); ++i)
            QCOMPARE(found[i].toString(), upgraded[i].toString());
    }
    verifyLoginChangesItsPassword(*db, db->connectInfo());
}

void TestPubsAdminServer::namesTheStepThatFailed_data() {
    QTest::addColumn<QString>("password");  // of the test's login; empty: its own
    QTest::addColumn<QString>("database");  // empty: a new one
    QTest::addColumn<QStringList>("report");  // in this order; a line ending in "…" is a line's start
    QTest::newRow("wrong password")
        << QStringLiteral("not the password") << QString()
        << QStringList{QStringLiteral("Connecting to the server {server} failed: …"), QStringLiteral("Nothing was changed.")};
    // The template of every new database, which no one may connect to.
    QTest::newRow("database that refuses connections")
        << QString() << QStringLiteral("template0")
        << QStringList{QStringLiteral("Found the database template0 on {server}."),
                       QStringLiteral("Connecting to the database template0 failed: …"),
                       QStringLiteral("In place before that: the database template0.")};
}

void TestPubsAdminServer::namesTheStepThatFailed() {
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QStringList, report);
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const sql::ConnectInfo& login = logins.ordinary;
    const QString name = database.isEmpty() ? uniqueName(QStringLiteral("pubs_admin_")) : database;
    const Run run = pubsAdmin({"create-server", "--host", login.location, "--user", login.user, "--database", name},
                              withPassword(password.isEmpty() ? login.password : password));
    QCOMPARE(run.exitCode, 1);
    verifyLinesInOrder(lines(run.output), logins.filledIn(report, name));
}

void TestPubsAdminServer::reportsItsSteps_data() {
    QTest::addColumn<QStringList>("runs");  // who runs create-server, in order; the last one's report counts
    QTest::addColumn<QStringList>("report");
    const QString created = QStringLiteral("Created the database {name} on {server}.");
    const QStringList data = {QStringLiteral("The tables are in place."), QStringLiteral("The stored procedures are in place."),
                              QStringLiteral("The sample data is in place.")};
    const QString ready = QStringLiteral("The database {name} on {server} is ready.");
    QTest::newRow("an ordinary login, a new database")
        << QStringList{"ordinary"}
        << QStringList{created} + data +
               QStringList{QStringLiteral("The password procedure sp_password was not installed: it needs a superuser "
                                          "login, which may create the role pubs_password_keeper that reads the stored "
                                          "passwords' verifiers. Run create-server again as a superuser to add it."),
                           QStringLiteral("The database {name} on {server} is ready, without the password procedure.")};
    QTest::newRow("a superuser, a new database")
        << QStringList{"superuser"}
        << QStringList{created} + data + QStringList{QStringLiteral("Installed the password procedure sp_password."), ready};
    QTest::newRow("a superuser after the owner")
        << QStringList{"ordinary", "superuser"}
        << QStringList{QStringLiteral("Found the database {name} on {server}."),
                       QStringLiteral("The database belongs to the login {owner}, who makes its tables, stored "
                                      "procedures and data: a superuser writes nothing into them."),
                       QStringLiteral("Installed the password procedure sp_password."), ready};
    QTest::newRow("the owner again after a superuser")
        << QStringList{"ordinary", "superuser", "ordinary"}
        << QStringList{QStringLiteral("Found the database {name} on {server}.")} + data +
               QStringList{QStringLiteral("The password procedure sp_password is installed."), ready};
}

// Each run says what it did, one line a step, and what the database is ready for.
void TestPubsAdminServer::reportsItsSteps() {
    QFETCH(QStringList, runs);
    QFETCH(QStringList, report);
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const ScratchDatabase scratch(logins.superuser);
    Run run;
    for (const QString& who : runs)
        run = logins.createServer(who, scratch.name);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lines(run.output), logins.filledIn(report, scratch.name));
}

void TestPubsAdminServer::reportsWhatIsInPlaceAndWhatToRunNext_data() {
    QTest::addColumn<QString>("before");   // statements that set the failure up, by whom
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("who");      // who runs create-server
    QTest::addColumn<QStringList>("report");  // lines in this order; one ending in "…" is a line's start
    QTest::addColumn<QString>("remedy");   // the statement that puts it right, by `by`
    QTest::addColumn<QString>("next");     // who runs create-server then
    const QString rerun = QStringLiteral("Once that is put right, run the same command again: it keeps what is in place "
                                         "and adds what is missing.");
    // A schema of the procedure's name that an ordinary login owns could hold anything of its.
    QTest::newRow("the password procedure, after the data")
        << QStringLiteral("CREATE DATABASE {name}; CREATE SCHEMA pubs_password AUTHORIZATION {owner}") << "superuser"
        << "superuser"
        << QStringList{QStringLiteral("Found the database {name} on {server}."), QStringLiteral("The tables are in place."),
                       QStringLiteral("The stored procedures are in place."), QStringLiteral("The sample data is in place."),
                       QStringLiteral("Installing the password procedure sp_password failed: ERROR: The schema "
                                      "pubs_password belongs to the login {owner}, not to a superuser, and the password "
                                      "procedure keeps its helpers there: drop or rename that schema, then install the "
                                      "procedure again.…"),
                       QStringLiteral("In place before that: the database {name}, its tables, its stored procedures, "
                                      "the sample data."),
                       rerun}
        << QStringLiteral("DROP SCHEMA pubs_password") << "superuser";
    QTest::newRow("tables that the owner has not made")
        << QStringLiteral("CREATE DATABASE {name}") << "ordinary" << "superuser"
        << QStringList{QStringLiteral("Installed the password procedure sp_password."),
                       QStringLiteral("The database {name} is not ready: it lacks the tables authors, publishers, titles, "
                                      "titleauthor, accounts, states. Its owner makes them: run create-server --user "
                                      "{owner} with the same --host and --database.")}
        << QString() << "ordinary";
}

// A run that cannot finish says what failed, what is in place and what to run next; doing so
// finishes the database, with nothing twice.
void TestPubsAdminServer::reportsWhatIsInPlaceAndWhatToRunNext() {
    QFETCH(QString, before);
    QFETCH(QString, by);
    QFETCH(QString, who);
    QFETCH(QStringList, report);
    QFETCH(QString, remedy);
    QFETCH(QString, next);
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const ScratchDatabase scratch(logins.superuser);
    sql::ConnectInfo setUp = logins.of(by);
    for (const QString& statement : logins.filledIn(before.split(QStringLiteral("; ")), scratch.name)) {
        sql::openDriver(setUp)->executeScript(statement);
        setUp.database = scratch.name;  // after the database is made, inside it
    }
    const Run failed = logins.createServer(who, scratch.name);
    QCOMPARE(failed.exitCode, 1);
    verifyLinesInOrder(lines(failed.output), logins.filledIn(report, scratch.name));

    if (!remedy.isEmpty())
        sql::openDriver(setUp)->executeScript(remedy);
    const Run finished = logins.createServer(next, scratch.name);
    QVERIFY2(finished.exitCode == 0, qPrintable(finished.output));
    QVERIFY2(finished.output.contains(logins.filledIn({QStringLiteral("The database {name} on {server} is ready.")},
                                                      scratch.name).front()),
             qPrintable(finished.output));
    sql::ConnectInfo made = logins.of(next);
    made.database = scratch.name;
    verifySampleData(*sql::openDriver(made));
    verifyLoginChangesItsPassword(*db, made);
}

void TestPubsAdminServer::addsSyntheticAuthorsOnce_data() {
    QTest::addColumn<int>("output");  // testing::Output
    QTest::newRow("to a pipe") << int(testing::Output::Pipe);
    QTest::newRow("to a terminal") << int(testing::Output::Terminal);
}

// With --authors, a second run finds the authors there and adds none; a terminal sees how far
// the adding has come, anything else only the report.
void TestPubsAdminServer::addsSyntheticAuthorsOnce() {
    QFETCH(int, output);
    PUBS_SERVER_TEST_DATABASE(db);
    const Logins logins(*db);
    const ScratchDatabase scratch(logins.superuser);
    const auto where = testing::Output(output);
    QList<Run> runs;
    for (int run = 1; run <= 2; ++run) {
        runs.append(logins.createServer(QStringLiteral("ordinary"), scratch.name, {"--authors", "1500"}, where));
        QVERIFY2(runs.back().exitCode == 0, qPrintable(runs.back().output));
    }
    for (const Run& done : runs) {
        QVERIFY2(done.output.contains(QLatin1String("The 1500 synthetic authors are in place.")), qPrintable(done.output));
        const bool progress = done.output.contains(QLatin1String("\rAdding authors: 1000 of 1500\rAdding authors: 1500 of 1500"));
        QVERIFY2(progress == (where == testing::Output::Terminal), qPrintable(done.output));
        QVERIFY2(where == testing::Output::Terminal || !done.output.contains(QLatin1String("Adding authors")),
                 qPrintable(done.output));
    }
    sql::ConnectInfo made = logins.ordinary;
    made.database = scratch.name;
    QCOMPARE(count(*sql::openDriver(made), QStringLiteral("authors")), 1500);
}

// The data source leads to the server's database with the password given apart; the file
// holds none, and a line break cannot add an entry of its own.
void TestPubsAdminServer::definesTheDataSourcePubs() {
    PUBS_SERVER_TEST_DATABASE(db);
    const sql::ConnectInfo login = db->connectInfo();
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("odbc.ini"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), ini);
    environment.insert(QStringLiteral("PUBS_PASSWORD"), login.password);
    const Run earlier = pubsAdmin({"define-dsn", "--host", "elsewhere:5433", "--user", "x"}, environment);
    QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.output));
    const Run run = pubsAdmin({"define-dsn", "--host", login.location, "--user", login.user, "--database", login.database},
                              environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));

    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(!text.contains(login.password) && !text.contains(QLatin1String("Password"), Qt::CaseInsensitive) &&
                 !text.contains(QLatin1String("5433")),
             qPrintable(text));
    const testing::ScopedEnvironmentVariable odbcIni("ODBCINI", QFile::encodeName(ini));
    auto driver = sql::OdbcDriver::connectDataSource(QStringLiteral("pubs"), {}, login.password);
    QCOMPARE(count(*driver, QStringLiteral("publishers")), 7);

    const Run injected = pubsAdmin({"define-dsn", "--host", login.location, "--user", "ann\nPassword=x"}, environment);
    QCOMPARE(injected.exitCode, 1);
    QVERIFY2(injected.output.contains(QLatin1String("line break")), qPrintable(injected.output));
    QVERIFY(file.seek(0));
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
}

QTEST_GUILESS_MAIN(TestPubsAdminServer)
#include "tst_pubs_admin_server.moc"
