#include "platform/sql/embedded/embedded_database.h"
#include "tools/pubs-admin/tests/pubs_admin_process.h"

using namespace pubs;
using testing::count;
using testing::pubsAdmin;
using testing::Run;

// pubs-admin as a user runs it, on embedded databases and bad command lines.
class TestPubsAdmin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAnEmbeddedDatabase_data();
    void createsAnEmbeddedDatabase();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
};


void TestPubsAdmin::createsAnEmbeddedDatabase_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("authors");
    QTest::addColumn<qint64>("titles");
    QTest::newRow("sample data") << QStringList() << qint64(26) << qint64(16);
    QTest::newRow("synthetic authors") << QStringList({"--authors", "1500"}) << qint64(1500) << qint64(0);
}

void TestPubsAdmin::createsAnEmbeddedDatabase() {
    QFETCH(QStringList, options);
    QFETCH(qint64, authors);
    QFETCH(qint64, titles);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.db"));
    const Run run = pubsAdmin(QStringList({"create-sqlite", path}) + options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    auto driver = sql::embedded::open(path);
    QCOMPARE(count(*driver, QStringLiteral("authors")), authors);
    QCOMPARE(count(*driver, QStringLiteral("titles")), titles);
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    const Run again = pubsAdmin({"create-sqlite", path});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.output.contains(QLatin1String("exists already")), qPrintable(again.output));
}

void TestPubsAdmin::refusesBadCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList() << "No command given.";
    QTest::newRow("unknown command") << QStringList({"drop-everything"}) << "Unknown command 'drop-everything'.";
    QTest::newRow("no path") << QStringList({"create-sqlite"}) << "create-sqlite needs one PATH.";
    QTest::newRow("bad count") << QStringList({"create-sqlite", "x.db", "--authors", "many"})
                               << "--authors needs a number of authors, not 'many'.";
    QTest::newRow("no host") << QStringList({"create-server", "--user", "sa"}) << "create-server needs --host and --user.";
    QTest::newRow("data source without a user") << QStringList({"define-dsn", "--host", "db"})
                                                << "define-dsn needs --host and --user.";
    QTest::newRow("quote in the name") << QStringList({"create-server", "--host", "db", "--user", "sa", "--database", "pubs\"; DROP"})
                                       << "may only hold letters, digits and _.";
}

void TestPubsAdmin::refusesBadCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = pubsAdmin(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains(message), qPrintable(run.output));
    QVERIFY(run.output.contains(QLatin1String("Usage: pubs-admin")));
}

QTEST_GUILESS_MAIN(TestPubsAdmin)
#include "tst_pubs_admin.moc"
