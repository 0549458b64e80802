#include "contracts/ado/connection.h"
#include "contracts/settings.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;

// Where the suite finds its database, and the clear refusals of settings it cannot use.
class TestSettings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    void writeSettings(const QByteArray& text) {
        QFile file(QDir(home_.path()).filePath(QStringLiteral("pubs-suite.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private Q_SLOTS:
    void init() {
        qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_.path()));
        qunsetenv("PUBS_PASSWORD");
        QFile::remove(QDir(home_.path()).filePath(QStringLiteral("pubs-suite.conf")));
    }
    void noSettingsMeansTheEmbeddedDatabase();
    void serverSettingsBuildTheConnectionText();
    void refusesUnusableSettings_data();
    void refusesUnusableSettings();
    void openConfiguredConnectionUsesTheTestDatabase();
};

void TestSettings::noSettingsMeansTheEmbeddedDatabase() {
    const auto server = settings::serverSettings();
    QVERIFY(server.embedded());
    QCOMPARE(server.location, QDir(home_.path()).filePath(QStringLiteral("pubs.db")));
    QCOMPARE(server.user, QStringLiteral("sa"));
    ado::Connection cn;
    settings::openConfiguredConnection(cn);
    QVERIFY(QFile::exists(server.location));
}

void TestSettings::serverSettingsBuildTheConnectionText() {
    writeSettings("[server]\nprovider=sqlite\nlocation=/data/pubs.db\nuser=ann\n");
    qputenv("PUBS_PASSWORD", "pa;ss=\"word\"");
    QCOMPARE(settings::configuredConnectionText(),
             QStringLiteral("Provider=SQLite;User ID=ann;Password=\"pa;ss=\"\"word\"\"\";"
                            "Location=/data/pubs.db;Database=pubs"));
}

void TestSettings::refusesUnusableSettings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("unknown provider") << QByteArray("[server]\nprovider=Oracle\n") << QStringLiteral("unknown provider 'Oracle'");
    QTest::newRow("garbage") << QByteArray("[server\n\x01\x02=\n[[[") << QStringLiteral("not a settings file");
    QTest::newRow("password in the file") << QByteArray("[server]\nprovider=PostgreSQL\npassword=x\n") << QStringLiteral("holds a password");
    QTest::newRow("missing folder") << QByteArray("[server]\nprovider=SQLite\nlocation=/nonexistent/folder/pubs.db\n")
                                    << QStringLiteral("folder does not exist");
}

void TestSettings::refusesUnusableSettings() {
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    writeSettings(text);
    try {
        ado::Connection cn;
        settings::openConfiguredConnection(cn);
        QFAIL("unusable settings were accepted");
    } catch (const sql::Error& error) {
        QVERIFY2(error.first().description.contains(why), qPrintable(error.first().description));
    }
}

void TestSettings::openConfiguredConnectionUsesTheTestDatabase() {
    PUBS_TEST_DATABASE(db);
    ado::Connection cn;
    settings::openConfiguredConnection(cn);
    QCOMPARE(cn.State(), ado::adStateOpen);
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_.path()));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
