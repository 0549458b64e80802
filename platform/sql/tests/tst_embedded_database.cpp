/*
 * Checks what embedded::open and embedded::createDatabase do with the file on disk: creating the
 * default one, sharing it between programs that start together, and reporting files that are
 * missing, foreign, damaged, read-only or locked. Each test works in temporary folders, so the
 * user's own database is not touched. The program has a second role: with a certain environment
 * variable set, main runs firstStart instead of the tests, which lets one test start copies of
 * this same executable. SqliteDriver is used directly where a file has to be built or altered
 * without passing through embedded::open.
 */
#include "platform/sql/currency.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"

#include <QtTest>

using namespace pubs::sql;

// The embedded database: created privately on first use, and clear refusals for files that
// cannot serve as one.
class TestEmbeddedDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultDatabaseIsCreatedOnFirstUseWithOwnerOnlyMode();
    void simultaneousFirstStartsShareOneDatabase();
    void refusesFilesThatCannotServe_data();
    void refusesFilesThatCannotServe();
    void damagedDatabaseNamesItsFile();
    void readOnlyDatabaseRefusesWritesClearly();
    void lockedDatabaseFailsAfterTheBusyTimeout();
    void earlierFileKeepsItsBalancesAsMoney();
};

// PUBS_SUITE_HOME points at an empty folder, so the default path falls inside it and the open has
// to create the file there.
void TestEmbeddedDatabase::defaultDatabaseIsCreatedOnFirstUseWithOwnerOnlyMode() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    const QString path = embedded::defaultDatabasePath();
    QCOMPARE(path, QDir(home.path()).filePath(QStringLiteral("pubs.db")));
    auto driver = embedded::open(path);
    // Qt reports rights twice, for the file's owner and for the current user. With the user's pair
    // masked out, the rest must be exactly read and write for the owner, mode 0600, so any right
    // for group or others fails the comparison.
    QCOMPARE(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto count = driver->prepare(QStringLiteral("SELECT count(*) FROM authors"));
    count->execute();
    QVERIFY(count->fetch());
    // Counting authors shows that the new file holds the sample data and not only empty tables.
    QVERIFY(count->value(0).toInt() >= 25);
    // The variable belongs to the whole process, so it is removed before the next test runs.
    qunsetenv("PUBS_SUITE_HOME");
}

namespace {

// The variable that turns a copy of this program into a child: the test sets it and main looks for
// it.
const char kFirstStart[] = "PUBS_TEST_FIRST_START";

// Gives -1 when no row comes back, a number no count can have, so a comparison with the expected
// count fails then too.
qint64 authorCount(Driver& driver) {
    auto count = driver.prepare(QStringLiteral("SELECT count(*) FROM authors"));
    count->execute();
    return count->fetch() ? count->value(0).toLongLong() : -1;
}

// The child side of simultaneousFirstStartsShareOneDatabase: a program's first start, which
// opens the default database and keeps reading it while the others start.
int firstStart() {
    // An error becomes exit code 1, and its text goes to stderr, which the parent test has merged
    // into the output it shows on failure.
    try {
        auto driver = embedded::open(embedded::defaultDatabasePath());
        // Five reads, each followed by a pause of 20 ms, stretch over about 100 ms while the other
        // copies start. Each must find all 26 sample authors; a database seen before it was filled
        // would give another count.
        for (int i = 0; i < 5; ++i) {
            if (authorCount(*driver) != 26)
                return 1;
            QThread::msleep(20);
        }
        return 0;
    } catch (const Error& error) {
        std::fputs(qPrintable(error.text() + u'\n'), stderr);
        return 1;
    }
}

}  // namespace

// Programs that start at the same moment on a machine without the database: all of them use
// the one that was published first, and none loses it under another.
void TestEmbeddedDatabase::simultaneousFirstStartsShareOneDatabase() {
    // Whether the starts really overlap is a matter of timing, so ten rounds, each in a new empty
    // folder, give a conflict more chances to show.
    for (int round = 0; round < 10; ++round) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PUBS_SUITE_HOME"), home.path());
        environment.insert(QString::fromLatin1(kFirstStart), QStringLiteral("1"));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 4; ++i) {
            // The reference is used only within this pass, because a later emplace_back may move
            // the vector's elements. The processes themselves stay where they are on the heap.
            auto& start = starts.emplace_back(std::make_unique<QProcess>());
            start->setProcessEnvironment(environment);
            start->setProcessChannelMode(QProcess::MergedChannels);
            // Runs this same executable, which the variable set above sends into firstStart.
            // start() does not wait for the child to finish, so the four run side by side.
            start->start(QCoreApplication::applicationFilePath(), QStringList());
        }
        for (auto& start : starts) {
            QVERIFY(start->waitForFinished(60000));
            QVERIFY2(start->exitCode() == 0, start->readAll().constData());
        }
        // Only the published database may remain; a working file left by a start that came second
        // would appear here as another name.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{QStringLiteral("pubs.db")});
    }
}

namespace {

// The bytes of a SQLite database of another program: tables, none of them the suite's.
QByteArray anotherProgramsDatabase() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    // The driver is a temporary that ends with this statement, before the file is read as bytes
    // below.
    SqliteDriver(path, SqliteDriver::OpenMode::CreateIfMissing)
        .executeScript(QStringLiteral("CREATE TABLE Code10 (CodeType10 TEXT, CodeValue10 TEXT)"));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The contents also decide whether a file is made: a null QByteArray means none, while the empty
// but non-null one of the "empty file" row means a file of zero bytes. The last column is a part
// of the message that must appear.
void TestEmbeddedDatabase::refusesFilesThatCannotServe_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/pubs.db") << QByteArray()
                                    << QStringLiteral("folder does not exist");
    // A missing file is refused here, although the default database is created on first use: a
    // path the user names is not filled in for them.
    QTest::newRow("missing file") << QStringLiteral("absent.db") << QByteArray()
                                  << QStringLiteral("file does not exist");
    // The line of 32 bytes, repeated 200 times, makes 6400 bytes. That is longer than SQLite's
    // header of 100 bytes, so the file is refused for what it holds and not for being short.
    QTest::newRow("not a database") << QStringLiteral("notes.db")
                                    << QByteArray("these are notes, not a database\n").repeated(200)
                                    << QStringLiteral("not a database");
    QTest::newRow("empty file") << QStringLiteral("empty.db") << QByteArray("") << QStringLiteral("is empty");
    QTest::newRow("another program's database") << QStringLiteral("other.db") << anotherProgramsDatabase()
                                                << QStringLiteral("is not a pubs database");
}

void TestEmbeddedDatabase::refusesFilesThatCannotServe() {
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(name);
    // Tests for null and not for empty, or the row for the empty file would create none and meet
    // the wrong refusal.
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    try {
        embedded::open(path);
        QFAIL("the file was accepted");
    } catch (const Error& error) {
        QVERIFY2(error.first().description.contains(why), qPrintable(error.first().description));
        QVERIFY(error.first().description.contains(path));
    }
    // A refusal must leave the file as it was, so its bytes are compared with what was written
    // above.
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == contents, "the file was written");
    }
}

// A database whose pages were overwritten opens (its first page is whole) and fails at the
// first read; the message names the file.
void TestEmbeddedDatabase::damagedDatabaseNamesItsFile() {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("damaged.db"));
    embedded::createDatabase(path, embedded::Contents::SampleData);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    QVERIFY(file.seek(4096));
    // Filling size - 4096 bytes from offset 4096 keeps the length of the file, so the damage lies
    // in the pages and not in a file cut short.
    file.write(QByteArray(size - 4096, '\xA5'));
    // QFile buffers what is written. Closing it puts the bytes in the file before the driver opens
    // it.
    file.close();
    try {
        auto driver = embedded::open(path);
        auto st = driver->prepare(QStringLiteral("SELECT count(*) FROM authors"));
        st->execute();
        st->fetch();
        QFAIL("a damaged database was read");
    } catch (const Error& error) {
        QVERIFY2(error.first().description.contains(QStringLiteral("the database file %1 is damaged").arg(path)),
                 qPrintable(error.first().description));
    }
}

void TestEmbeddedDatabase::readOnlyDatabaseRefusesWritesClearly() {
    if (geteuid() == 0)
        QSKIP("root writes to read-only files");
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("ro.db"));
    embedded::createDatabase(path, embedded::Contents::SampleData);
    // Done after createDatabase, which has to write the file. The open below stands outside the
    // try block, so opening must still succeed and only the write may be refused.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    auto driver = embedded::open(path);
    try {
        driver->prepare(QStringLiteral("DELETE FROM States"))->execute();
        QFAIL("a read-only database accepted a write");
    } catch (const Error& error) {
        QVERIFY2(error.first().description.contains(QStringLiteral("read-only")),
                 qPrintable(error.first().description));
    }
}

void TestEmbeddedDatabase::lockedDatabaseFailsAfterTheBusyTimeout() {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("locked.db"));
    embedded::createDatabase(path, embedded::Contents::Schema);
    // The holder's write transaction keeps the lock. A second connection may still open the file
    // meanwhile, but must not begin a write of its own.
    auto holder = embedded::open(path);
    holder->beginTransaction(TransactionKind::Write);
    auto other = embedded::open(path);
    try {
        // A write transaction of its own would wait out the whole busy timeout; a write
        // statement outside one does too, so the test pays that wait once.
        other->beginTransaction(TransactionKind::Write);
        QFAIL("two writers held the database at once");
    } catch (const Error& error) {
        QVERIFY2(error.first().description.contains(QStringLiteral("another program")),
                 qPrintable(error.first().description));
    }
    // Once the lock is free, the connection that was refused must be able to begin, which shows
    // that the failed attempt left no transaction open on it.
    holder->rollback();
    other->beginTransaction(TransactionKind::Write);
    other->rollback();
}

// A file made when balances were plain integers of cents keeps every cent of them, read from
// then on as exact amounts of money.
void TestEmbeddedDatabase::earlierFileKeepsItsBalancesAsMoney() {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("earlier.db"));
    embedded::createDatabase(path, embedded::Contents::SampleData);
    {
        // Opened with SqliteDriver so that the old table can be put in place as it is. The block
        // ends this connection before embedded::open sees the file.
        SqliteDriver earlier(path, SqliteDriver::OpenMode::ExistingFile);
        // The balances are whole cents: 125050 has to be read later as 1250.50, and 98765432198,
        // which does not fit in 32 bits, as 987654321.98.
        earlier.executeScript(QStringLiteral(
            "DROP TABLE Accounts; "
            "CREATE TABLE Accounts (AccountId integer NOT NULL PRIMARY KEY, "
            "Name varchar(40) NOT NULL, Balance integer NOT NULL DEFAULT 0); "
            "INSERT INTO Accounts VALUES (1, 'Ann Able', 125050), (2, 'Fiona O''Hara', 0), "
            "(3, 'Zoë', 98765432198)"));
    }
    auto driver = embedded::open(path);
    auto balances = driver->prepare(QStringLiteral("SELECT Name, Balance FROM Accounts ORDER BY AccountId"));
    balances->execute();
    QStringList read;
    while (balances->fetch()) {
        // value<Currency>() quietly gives a default amount when the value cannot be converted, so
        // the type is checked before the amount is read.
        QVERIFY(balances->value(1).canConvert<Currency>());
        read.append(balances->value(0).toString() + u' ' + balances->value(1).value<Currency>().toString(2));
    }
    QCOMPARE(read, (QStringList{QStringLiteral("Ann Able 1250.50"), QStringLiteral("Fiona O'Hara 0.00"),
                                QStringLiteral("Zoë 987654321.98")}));
    // A second open finds nothing more to do and keeps the rows.
    driver.reset();
    auto again = embedded::open(path);
    auto count = again->prepare(QStringLiteral("SELECT count(*) FROM Accounts"));
    count->execute();
    QVERIFY(count->fetch());
    QCOMPARE(count->value(0).toLongLong(), 3);
}

int main(int argc, char* argv[]) {
    // Decided before any test is set up. A child that ran the tests instead would start children
    // of its own, and those would do the same.
    if (qEnvironmentVariableIsSet(kFirstStart))
        return firstStart();
    QCoreApplication app(argc, argv);
    TestEmbeddedDatabase test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_embedded_database.moc"
