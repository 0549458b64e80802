#include "platform/sql/currency.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/testing/test_database.h"
#include "tools/pubs-admin/tests/pubs_admin_process.h"

using namespace pubs;
using testing::count;
using testing::pubsAdmin;
using testing::Run;

// pubs-admin create-server against the PostgreSQL test server (skipped in the sqlite variant).
class TestPubsAdminServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAndCompletesAServerDatabase();
    void definesTheDataSourcePubs();
};

// Made from nothing, then run again over what it made: nothing doubles, nothing fails.
void TestPubsAdminServer::createsAndCompletesAServerDatabase() {
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);  // for the server's login, and a connection to drop the new database
    const sql::ConnectInfo login = db->connectInfo();
    const QString name = QStringLiteral("pubs_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PUBS_PASSWORD"), login.password);
    const QStringList arguments = {"create-server", "--host", login.location, "--user", login.user, "--database", name};

    const Run first = pubsAdmin(arguments, environment);
    QVERIFY2(first.exitCode == 0, qPrintable(first.output));
    // The test server's login is no superuser.
    QVERIFY2(first.output.contains(QLatin1String("sp_password was not installed: it needs a superuser")),
             qPrintable(first.output));
    const Run second = pubsAdmin(arguments, environment);
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QVERIFY(!second.output.contains(login.password));
    {
        auto made = sql::openDriver({login.provider, login.location, name, login.user, login.password});
        QCOMPARE(count(*made, QStringLiteral("authors")), 26);
        QCOMPARE(count(*made, QStringLiteral("titleauthor")), 26);
        QCOMPARE(count(*made, QStringLiteral("states")), 51);
        auto states = made->prepare(QStringLiteral("{call spStates}"));  // the procedures are there
        states->execute();
        int codes = 0;
        while (states->fetch())
            ++codes;
        QCOMPARE(codes, 51);
        auto balance = made->prepare(QStringLiteral("SELECT balance FROM accounts WHERE accountid = 2"));
        balance->execute();
        QVERIFY(balance->fetch());
        QCOMPARE(balance->value(0), QVariant::fromValue(sql::Currency::fromCents(4250)));
    }
    db->openDriver()->prepare(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name))->execute();

    environment.remove(QStringLiteral("PUBS_PASSWORD"));
    const Run noPassword = pubsAdmin(arguments, environment);
    QCOMPARE(noPassword.exitCode, 2);
    QVERIFY2(noPassword.output.contains(QLatin1String("set PUBS_PASSWORD")), qPrintable(noPassword.output));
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
