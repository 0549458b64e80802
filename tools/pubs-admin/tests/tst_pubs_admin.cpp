/*
 * Runs the pubs-admin executable as a child process and judges it from outside, by exit code,
 * output and the files it leaves. Tests that need one finished run call pubsAdmin, which waits and
 * returns a Run; those that race or kill runs use startPubsAdmin, which hands back a process still
 * going. Databases are made in a temporary folder of the test's own, then opened through the
 * embedded driver to count rows. The exit codes keep two failures apart: 1 for a creation that is
 * refused, 2 for a command line that is wrong.
 */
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
    // Qt Test pairs a slot with the one of the same name plus _data, and runs the test once for
    // each row that one adds. Renaming one of a pair without the other breaks the link.
    void createsAnEmbeddedDatabase_data();
    void createsAnEmbeddedDatabase();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void helpNamesTheCommand_data();
    void helpNamesTheCommand();
    void simultaneousCreationsMakeOneDatabase();
    void interruptedCreationLeavesNoDatabase();
};

namespace {

// pubs-admin with its output merged, started and not waited for.
std::unique_ptr<QProcess> startPubsAdmin(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Input is at its end from the start, so a run that tried to read some could not hang the
    // test.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(QStringLiteral(PUBS_ADMIN_PATH), arguments);
    // The caller owns the process. Destroying a QProcess that still runs kills it, so a check that
    // fails and returns early leaves no child behind. Callers declare their temporary folder
    // first, so that it is removed after the processes are gone.
    return process;
}

}  // namespace


void TestPubsAdmin::createsAnEmbeddedDatabase_data() {
    QTest::addColumn<QStringList>("options");
    // QFETCH needs the very type declared here, hence the qint64 casts in the rows: a plain 26
    // would be an int.
    QTest::addColumn<qint64>("authors");
    QTest::addColumn<qint64>("titles");
    QTest::newRow("sample data") << QStringList() << qint64(26) << qint64(16);
    // Synthetic authors replace the sample data instead of adding to it: the count is 1500, not
    // 1526, and there are no titles.
    QTest::newRow("synthetic authors") << QStringList({"--authors", "1500"}) << qint64(1500) << qint64(0);
}

void TestPubsAdmin::createsAnEmbeddedDatabase() {
    QFETCH(QStringList, options);
    QFETCH(qint64, authors);
    QFETCH(qint64, titles);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.db"));
    // The path must not exist yet, because create-sqlite refuses a file that is there. A run that
    // never finishes comes back with exit code -1 and fails the next check.
    const Run run = pubsAdmin(QStringList({"create-sqlite", path}) + options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    auto driver = sql::embedded::open(path);
    QCOMPARE(count(*driver, QStringLiteral("authors")), authors);
    QCOMPARE(count(*driver, QStringLiteral("titles")), titles);
    // The mask keeps just two read bits, and neither may be set: mode 0600 gives an empty set and
    // passes, while 0640 leaves ReadGroup and fails.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // The same path a second time is a well-formed command that cannot be carried out, so it ends
    // with 1 and not 2.
    const Run again = pubsAdmin({"create-sqlite", path});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.output.contains(QLatin1String("exists already")), qPrintable(again.output));
}

void TestPubsAdmin::refusesBadCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList() << "No command given.";
    QTest::newRow("unknown option") << QStringList({"--bogus-option"}) << "Unknown option 'bogus-option'.";
    QTest::newRow("unknown command") << QStringList({"drop-everything"}) << "Unknown command 'drop-everything'.";
    QTest::newRow("no path") << QStringList({"create-sqlite"}) << "create-sqlite needs one PATH.";
    QTest::newRow("bad count") << QStringList({"create-sqlite", "x.db", "--authors", "many"})
                               << "--authors needs a number of authors, not 'many'.";
    QTest::newRow("no host") << QStringList({"create-server", "--user", "sa"}) << "create-server needs --host and --user.";
    QTest::newRow("data source without a user") << QStringList({"define-dsn", "--host", "db"})
                                                << "define-dsn needs --host and --user.";
    // An option that is given but empty counts as missing, as does the blank host in the next row.
    QTest::newRow("data source with an empty user") << QStringList({"define-dsn", "--host", "db", "--user", ""})
                                                    << "define-dsn needs --host and --user.";
    QTest::newRow("server with a blank host") << QStringList({"create-server", "--host", " ", "--user", "sa"})
                                              << "create-server needs --host and --user.";
    QTest::newRow("an argument besides the options")
        << QStringList({"define-dsn", "--host", "db", "--user", "sa", "pubs"})
        << "define-dsn takes no argument besides its options: 'pubs'.";
    QTest::newRow("quote in the name") << QStringList({"create-server", "--host", "db", "--user", "sa", "--database", "pubs\"; DROP"})
                                       << "may only hold letters, digits and _.";
}

void TestPubsAdmin::refusesBadCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // A command line that is wrongly taken writes a data source of its own, not the user's.
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ODBCINI"), home.filePath(QStringLiteral("odbc.ini")));
    const Run run = pubsAdmin(arguments, environment);
    // Code 2 shows that the arguments were rejected before any work, whereas a command that
    // started and failed would give 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains(message), qPrintable(run.output));
    QVERIFY(run.output.contains(QLatin1String("Usage: pubs-admin")));
}

void TestPubsAdmin::helpNamesTheCommand_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");  // the first line
    QTest::addColumn<QString>("text");   // a text further on
    const QString commands = QStringLiteral("Usage: pubs-admin create-sqlite PATH [--authors N]");
    QTest::newRow("help") << QStringList({"--help"}) << commands
                          << "\nCommands:\n  create-sqlite       Creates an embedded pubs database at PATH.\n";
    QTest::newRow("short help") << QStringList({"-h"}) << commands << "pubs-admin COMMAND --help describes";
    QTest::newRow("version") << QStringList({"--version"}) << "pubs-admin " PUBS_VERSION << QString();
    // Help wins over the check for a missing PATH, which without --help is an error.
    QTest::newRow("create-sqlite") << QStringList({"create-sqlite", "--help"})
                                   << "Usage: pubs-admin create-sqlite [options] PATH" << "--authors <N>";
    QTest::newRow("create-server") << QStringList({"create-server", "--help"})
                                   << "Usage: pubs-admin create-server [options]" << "PUBS_PASSWORD";
    QTest::newRow("define-dsn") << QStringList({"define-dsn", "-h"}) << "Usage: pubs-admin define-dsn [options]"
                                << "No password is written";
    QTest::newRow("create-codevalues") << QStringList({"create-codevalues", "--help", "x.mdb"})
                                       << "Usage: pubs-admin create-codevalues [options] PATH" << "--replace";
}

// Help is printed, and nothing done, whatever else the command line holds.
void TestPubsAdmin::helpNamesTheCommand() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    QFETCH(QString, text);
    const QTemporaryDir folder;
    QProcess process;
    // The run starts in an empty folder, so a file it made under a relative name such as x.mdb
    // would land there and be found by the last check.
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(PUBS_ADMIN_PATH), arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // The two streams are read apart, which pubsAdmin could not do since it merges them: help
    // belongs on standard output, and standard error must stay empty.
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(output.section(u'\n', 0, 0), usage);
    QVERIFY2(output.contains(text), qPrintable(output));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

// Four runs at the same moment: one creates the database, the others say it exists, and the
// one made is whole (a copy published over it would have truncated it under the winner).
void TestPubsAdmin::simultaneousCreationsMakeOneDatabase() {
    // A race may not show in a single try, so it is repeated, each round in a fresh folder.
    for (int round = 0; round < 8; ++round) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("made.db"));
        std::vector<std::unique_ptr<QProcess>> runs;
        // All four are started before any is waited for; waiting inside this loop would run them
        // one after another.
        for (int i = 0; i < 4; ++i)
            runs.push_back(startPubsAdmin({"create-sqlite", path}));
        int created = 0;
        for (auto& run : runs) {
            QVERIFY(run->waitForFinished(60000));
            const QString output = QString::fromUtf8(run->readAll());
            if (run->exitCode() == 0)
                ++created;
            else
                QVERIFY2(output.contains(QLatin1String("exists already")), qPrintable(output));
        }
        QCOMPARE(created, 1);
        auto driver = sql::embedded::open(path);
        QCOMPARE(count(*driver, QStringLiteral("authors")), qint64(26));
        // The losers must also have cleared away whatever files they were working on.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("made.db")});
    }
}

// A run killed while it fills the database publishes nothing, and the next run removes what it
// left and creates the database.
void TestPubsAdmin::interruptedCreationLeavesNoDatabase() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.db"));
    // So many authors keep the run writing long enough to be caught and killed partway.
    auto run = startPubsAdmin({"create-sqlite", path, "--authors", "50000000"});
    QVERIFY(run->waitForStarted());
    // A journal means a transaction is writing; the second one is the authors'.
    const auto journals = [&folder] {
        return QDir(folder.path()).entryList({QStringLiteral("*-journal")}, QDir::Files);
    };
    // Waits for exactly two files, a journal and the database it belongs to. Chopping the 8
    // characters of "-journal" gives the database's name, so "abc-journal" leads to "abc". A size
    // above 0 is taken as the sign that an earlier transaction has reached the file. The test for
    // an empty list must come first, since front() needs an element.
    QTRY_VERIFY_WITH_TIMEOUT(!journals().isEmpty() && QDir(folder.path()).entryList(QDir::Files).size() == 2 &&
                                 QFileInfo(folder.filePath(journals().front().chopped(8))).size() > 0,
                             30000);
    // A kill gives the process no chance to clean up, so its files stay for the next run to deal
    // with.
    run->kill();
    QVERIFY(run->waitForFinished());
    // The unfinished data stood under another name, and the requested path never appeared.
    QVERIFY(!QFileInfo::exists(path));

    const Run again = pubsAdmin({"create-sqlite", path});
    QVERIFY2(again.exitCode == 0, qPrintable(again.output));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("made.db")});
    // Exactly 26 means that the sample data was built afresh, with no author carried over from the
    // killed run.
    QCOMPARE(count(*sql::embedded::open(path), QStringLiteral("authors")), qint64(26));
}

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPubsAdmin)
#include "tst_pubs_admin.moc"
