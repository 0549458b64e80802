#include "platform/sql/currency.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/testing/test_login.h"
#include "tools/pubs-admin/tests/pubs_admin_process.h"

using namespace pubs;
using testing::count;
using testing::pubsAdmin;
using testing::Run;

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

}  // namespace

// pubs-admin create-server against the PostgreSQL test server (skipped in the sqlite variant).
class TestPubsAdminServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAndCompletesAServerDatabase();
    void installsThePasswordProcedureAsASuperuser_data();
    void installsThePasswordProcedureAsASuperuser();
    void namesTheStepThatFailed_data();
    void namesTheStepThatFailed();
    void definesTheDataSourcePubs();
};

// Made from nothing, then run again over what it made: nothing doubles, nothing fails.
void TestPubsAdminServer::createsAndCompletesAServerDatabase() {
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);  // for the server's login, and a connection to drop the new database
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
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);
    const sql::ConnectInfo ordinary = db->connectInfo();
    const sql::ConnectInfo superuser = db->superuserConnectInfo();
    const QString name = uniqueName(QStringLiteral("pubs_admin_"));
    const auto dropDatabase = qScopeGuard([&] {
        sql::openDriver(superuser)->prepare(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name))->execute();
    });
    for (const QString& who : runs) {
        const sql::ConnectInfo& login = who == QLatin1String("superuser") ? superuser : ordinary;
        const Run run = pubsAdmin({"create-server", "--host", login.location, "--user", login.user, "--database", name},
                                  withPassword(login.password));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        if (who == QLatin1String("superuser"))
            QVERIFY2(run.output.contains(QStringLiteral("The database %1 on %2 is ready.").arg(name, login.location)),
                     qPrintable(run.output));
    }
    // As the login that ran first, which owns all of it.
    sql::ConnectInfo made = runs.front() == QLatin1String("superuser") ? superuser : ordinary;
    made.database = name;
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

    // A login that may do no more than connect changes its own password.
    const QString user = uniqueName(QStringLiteral("pubs_login_"));
    db->execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'First-pass 1'").arg(user));
    const auto dropLogin = qScopeGuard([&] { db->execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user)); });
    sql::ConnectInfo asLogin = made;
    asLogin.user = user;
    asLogin.password = QStringLiteral("First-pass 1");
    {
        auto driver = sql::openDriver(asLogin);
        QCOMPARE(testing::changePassword(*driver, QStringLiteral("First-pass 1"), QStringLiteral("Second-pass 2")), 0);
    }
    asLogin.password = QStringLiteral("Second-pass 2");
    QVERIFY(sql::openDriver(asLogin));
}

void TestPubsAdminServer::namesTheStepThatFailed_data() {
    QTest::addColumn<QString>("password");  // of the test's login; empty: its own
    QTest::addColumn<QString>("database");  // empty: a new one
    QTest::addColumn<QString>("step");
    QTest::newRow("wrong password") << QStringLiteral("not the password") << QString()
                                    << QStringLiteral("Connecting to the server {server} failed: ");
    // The template of every new database, which no one may connect to.
    QTest::newRow("database that refuses connections") << QString() << QStringLiteral("template0")
                                                       << QStringLiteral("Connecting to the database template0 failed: ");
}

void TestPubsAdminServer::namesTheStepThatFailed() {
    QFETCH(QString, password);
    QFETCH(QString, database);
    QFETCH(QString, step);
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);
    const sql::ConnectInfo login = db->connectInfo();
    const Run run = pubsAdmin({"create-server", "--host", login.location, "--user", login.user, "--database",
                               database.isEmpty() ? uniqueName(QStringLiteral("pubs_admin_")) : database},
                              withPassword(password.isEmpty() ? login.password : password));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(step.replace(QLatin1String("{server}"), login.location)), qPrintable(run.output));
}

// The data source leads to the server's database with the password given apart; the file
// holds none, and a line break cannot add an entry of its own.
void TestPubsAdminServer::definesTheDataSourcePubs() {
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);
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
    qputenv("ODBCINI", QFile::encodeName(ini));
    auto driver = sql::OdbcDriver::connectDataSource(QStringLiteral("pubs"), {}, login.password);
    QCOMPARE(count(*driver, QStringLiteral("publishers")), 7);

    const Run injected = pubsAdmin({"define-dsn", "--host", login.location, "--user", "ann\nPassword=x"}, environment);
    QCOMPARE(injected.exitCode, 1);
    QVERIFY2(injected.output.contains(QLatin1String("line break")), qPrintable(injected.output));
    QVERIFY(file.seek(0));
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
    qunsetenv("ODBCINI");
}

QTEST_GUILESS_MAIN(TestPubsAdminServer)
#include "tst_pubs_admin_server.moc"
