#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"

#include <QtTest>

using namespace pubs::sql;

namespace {

qint64 valueOf(Driver& driver, const QString& sql) {
    auto st = driver.prepare(sql);
    st->execute();
    return st->fetch() ? st->value(0).toLongLong() : -1;
}

}  // namespace

// The logins of the embedded database: what a file starts with, what an older file gets, and
// the refusals at open. Changing a password is tested with the server's procedure, in
// tst_password_procedure.
class TestEmbeddedLogins : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString newDatabase(const QString& name, embedded::Contents contents) {
        const QString path = QDir(dir_.path()).filePath(name);
        embedded::createDatabase(path, contents);
        return path;
    }

private Q_SLOTS:
    void olderDatabaseGetsItsLoginsAtFirstOpen();
    void refusesLoginsItCannotAccept_data();
    void refusesLoginsItCannotAccept();
    void passwordFunctionRunsOnlyWhenCalledDirectly();
    void changeWhileAnotherProgramWritesFailsClearly();
};

// A database made before there were logins gets them, `sa` without a password, and keeps its data.
void TestEmbeddedLogins::olderDatabaseGetsItsLoginsAtFirstOpen() {
    const QString path = newDatabase(QStringLiteral("older.db"), embedded::Contents::SampleData);
    qint64 authors = 0;
    {
        SqliteDriver older(path, SqliteDriver::OpenMode::ExistingFile);
        older.executeScript(QStringLiteral("DROP TABLE logins"));
        authors = valueOf(older, QStringLiteral("SELECT count(*) FROM authors"));
    }
    auto driver = embedded::open(path);
    QCOMPARE(valueOf(*driver, QStringLiteral("SELECT count(*) FROM authors")), authors);
    QCOMPARE(valueOf(*driver, QStringLiteral("SELECT count(*) FROM logins WHERE name = 'sa' AND password_hash IS NULL")), 1);
    QCOMPARE(valueOf(*driver, QStringLiteral("SELECT count(*) FROM logins")), 1);
}

void TestEmbeddedLogins::refusesLoginsItCannotAccept_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("unknown login") << QStringLiteral("nobody") << QString();
    QTest::newRow("no password for a login that has one") << QStringLiteral("sa") << QString();
    QTest::newRow("the login's name in capitals") << QStringLiteral("SA") << QStringLiteral("Right-1");
}

// A refusal is a server's refused login, which the connect path answers with its login dialog.
void TestEmbeddedLogins::refusesLoginsItCannotAccept() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    const QString path = newDatabase(QStringLiteral("logins-%1.db").arg(QTest::currentDataTag()),
                                     embedded::Contents::Schema);
    const QString right = QStringLiteral("Right-1");
    QCOMPARE(valueOf(*embedded::open(path), QStringLiteral("SELECT pubs_change_password('', 'Right-1')")), 0);
    try {
        embedded::open(path, user, password);
        QFAIL("the login was accepted");
    } catch (const Error& error) {
        QCOMPARE(error.first().number, status::kLoginFailed);
        QVERIFY2(error.first().description.contains(QStringLiteral("'%1'").arg(user)),
                 qPrintable(error.first().description));
        QVERIFY(!error.text().contains(right));
    }
    embedded::open(path, embedded::kDefaultLogin, right);
}

// A view or trigger in a file from elsewhere cannot change the password of whoever opens it.
void TestEmbeddedLogins::passwordFunctionRunsOnlyWhenCalledDirectly() {
    const QString path = newDatabase(QStringLiteral("view.db"), embedded::Contents::Schema);
    auto driver = embedded::open(path);
    driver->prepare(QStringLiteral("CREATE VIEW takeover AS SELECT pubs_change_password('', 'mine') AS r"))->execute();
    QVERIFY_THROWS_EXCEPTION(Error, valueOf(*driver, QStringLiteral("SELECT r FROM takeover")));
    embedded::open(path);
}

// The change waits out the busy timeout, then fails with the engine's message and changes nothing.
void TestEmbeddedLogins::changeWhileAnotherProgramWritesFailsClearly() {
    const QString path = newDatabase(QStringLiteral("locked.db"), embedded::Contents::Schema);
    auto writer = embedded::open(path);
    writer->beginTransaction(TransactionKind::Write);
    auto changer = embedded::open(path);
    try {
        valueOf(*changer, QStringLiteral("SELECT pubs_change_password('', 'Second')"));
        QFAIL("the password changed while another program held the database");
    } catch (const Error& error) {
        QVERIFY2(error.first().description.contains(QStringLiteral("another program")),
                 qPrintable(error.first().description));
    }
    writer->rollback();
    QCOMPARE(valueOf(*changer, QStringLiteral("SELECT count(*) FROM logins WHERE password_hash IS NULL")), 1);
}

QTEST_GUILESS_MAIN(TestEmbeddedLogins)
#include "tst_embedded_logins.moc"
