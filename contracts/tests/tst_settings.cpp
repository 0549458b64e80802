/*
 * Checks how the suite finds its database from a temporary home folder, named to it through
 * PUBS_SUITE_HOME. Qt Test calls init before each test function and each data row, so a test
 * starts with no settings file, no password and no database file. It then writes a settings file,
 * or leaves it out, and reads back the parsed settings, the connection text or the outcome of
 * opening a connection. Refusals arrive as sql::Error and are matched by a part of their text.
 */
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
    // One folder serves the whole run and is deleted with the test object, so init has to clear
    // what the test before left in it.
    QTemporaryDir home_;
    // The QFile closes when it goes out of scope here, which flushes the text before the caller
    // has it read.
    void writeSettings(const QByteArray& text) {
        QFile file(QDir(home_.path()).filePath(QStringLiteral("pubs-suite.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private Q_SLOTS:
    void init() {
        qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_.path()));
        // serverSettingsBuildTheConnectionText sets this variable for the whole process; left in
        // place it would reach the tests after it.
        qunsetenv("PUBS_PASSWORD");
        QDir home(home_.path());
        // A row may have left a folder under the settings file's name: remove takes a file, rmdir
        // an empty folder, and the one that does not fit changes nothing.
        QFile::remove(home.filePath(QStringLiteral("pubs-suite.conf")));
        home.rmdir(QStringLiteral("pubs-suite.conf"));
        QFile::remove(home.filePath(QStringLiteral("pubs.db")));
    }
    void noSettingsMeansTheEmbeddedDatabase();
    void serverSettingsBuildTheConnectionText();
    void refusesUnusableSettings_data();
    void refusesUnusableSettings();
    void readsCommentsSpacesAndItsOwnKeys();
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
    // The password comes from the environment, not from the file. It holds a semicolon and quotes,
    // so the expected text wraps the whole value in quotes and doubles the two inside it.
    qputenv("PUBS_PASSWORD", "pa;ss=\"word\"");
    QCOMPARE(settings::configuredConnectionText(),
             QStringLiteral("Provider=SQLite;User ID=ann;Password=\"pa;ss=\"\"word\"\"\";"
                            "Location=/data/pubs.db;Database=pubs"));
}

void TestSettings::refusesUnusableSettings_data() {
    QTest::addColumn<QByteArray>("text");  // "<folder>": a folder where the file should be
    QTest::addColumn<QString>("why");
    QTest::newRow("unknown provider") << QByteArray("[server]\nprovider=Oracle\n") << QStringLiteral("unknown provider 'Oracle'");
    QTest::newRow("garbage") << QByteArray("[server\n\x01\x02=\n[[[") << QStringLiteral("line 1: '[server' is not a section header");
    QTest::newRow("random bytes") << QByteArray("[server]\nprovider=SQLite\n\x8f\xff\x12\xc3(") << QStringLiteral("line 3: it is not UTF-8 text");
    QTest::newRow("control characters") << QByteArray("[server]\n\x01\x02=\n") << QStringLiteral("line 2: it is not UTF-8 text");
    // The length is given because the text is full of zero bytes: without it QByteArray would stop
    // at the first one, after three bytes. Two bytes of mark and nine characters of two bytes make
    // 20.
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe[\0s\0e\0r\0v\0e\0r\0]\0\n\0", 20) << QStringLiteral("line 1: it is not UTF-8 text");
    QTest::newRow("misspelt section") << QByteArray("[sever]\nprovider=PostgreSQL\nlocation=db\n")
                                      << QStringLiteral("line 1: unknown section [sever]");
    QTest::newRow("no section") << QByteArray("provider=PostgreSQL\nlocation=db\n")
                                << QStringLiteral("line 1: 'provider' stands before any section");
    QTest::newRow("misspelt key") << QByteArray("; the test server\n[server]\nprovidr=PostgreSQL\nlocation=db\n")
                                  << QStringLiteral("line 3: unknown key 'providr' in [server]");
    // A backslash at a line's end joins the next line to it: the provider would be part of the user.
    QTest::newRow("line joined by a backslash") << QByteArray("[server]\nuser=ann \\\nprovider=PostgreSQL\n")
                                                << QStringLiteral("line 2: it ends with a backslash");
    // QSettings ends a line at a lone carriage return too, so the key after it is a key of its own.
    QTest::newRow("misspelt key after a carriage return") << QByteArray("[server]\nprovider=SQLite\rprovidr=x\n")
                                                          << QStringLiteral("line 3: unknown key 'providr' in [server]");
    // One byte order mark opens the file; QSettings reads a second one, or one opening any
    // other line, as part of the section or key.
    QTest::newRow("second byte order mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[server]\nprovider=SQLite\n")
                                            << QStringLiteral("line 1: it begins with an invisible byte order mark");
    QTest::newRow("byte order mark opening a key") << QByteArray("[server]\n\xEF\xBB\xBFprovider=SQLite\n")
                                                   << QStringLiteral("line 2: it begins with an invisible byte order mark");
    // An empty file is refused, whereas a missing one means the embedded database.
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("has no section [server]");
    QTest::newRow("folder") << QByteArray("<folder>") << QStringLiteral("cannot be read: it is a folder");
    QTest::newRow("password in the file") << QByteArray("[server]\nprovider=PostgreSQL\npassword=x\n") << QStringLiteral("holds a password");
    QTest::newRow("missing folder") << QByteArray("[server]\nprovider=SQLite\nlocation=/nonexistent/folder/pubs.db\n")
                                    << QStringLiteral("folder does not exist");
}

// Each is refused with a message that names the file, and no database is created for it.
void TestSettings::refusesUnusableSettings() {
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    const QString path = QDir(home_.path()).filePath(QStringLiteral("pubs-suite.conf"));
    if (text == "<folder>")
        QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("pubs-suite.conf")));
    else
        writeSettings(text);
    try {
        ado::Connection cn;
        settings::openConfiguredConnection(cn);
        QFAIL("unusable settings were accepted");
    } catch (const sql::Error& error) {
        QVERIFY2(error.first().description.contains(why), qPrintable(error.first().description));
        // The row about the missing folder need not name the settings file, since its message
        // concerns the location instead.
        QVERIFY2(error.first().description.contains(path) || why.contains(QLatin1String("folder does not")),
                 qPrintable(error.first().description));
    }
    // A refusal must not fall back to the embedded database, which would have created this file.
    QVERIFY(!QFile::exists(QDir(home_.path()).filePath(QStringLiteral("pubs.db"))));
}

// What the suite itself writes, and what people write by hand, is read as before.
void TestSettings::readsCommentsSpacesAndItsOwnKeys() {
    // A byte order mark, a # comment, a blank line, mixed line ends and spaces around a key and
    // its value all have to be accepted; remember_password passes although a password key is
    // refused.
    writeSettings("\xEF\xBB\xBF# where the data is\n\n[server]\r\n provider = SQLite \r\nlocation=/data/pubs.db\n"
                  "user=ann\ndatabase=pubs\nremember_password=true\n");
    const auto server = settings::serverSettings();
    QCOMPARE(server.provider, QStringLiteral("SQLite"));
    QCOMPARE(server.location, QStringLiteral("/data/pubs.db"));
    QCOMPARE(server.user, QStringLiteral("ann"));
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
