#include "platform/sql/testing/driver_registration.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"
#include "reliability/tests/program_run.h"

#include <QtTest>

#include <memory>

using namespace pubs;

namespace {

// The programs that log in only later than their start.
const QStringList kNoLoginAtStart{QStringLiteral("codepickdemo"), QStringLiteral("latchmark"), QStringLiteral("latchword")};

// The random end of each password, which no escaping changes.
constexpr qsizetype kRandomPart = 12;

// A password as a user might choose one, with the characters that need quoting in a connection
// text or an INI file, and one of its own each run so that no other file can hold it.
QString makeSecret() {
    return QStringLiteral("Sæ;t}r=e {t") + QUuid::createUuid().toString(QUuid::Id128).left(kRandomPart);
}

// The forms a leak may take: the text as UTF-8, and as UTF-16 as the ODBC driver's wide calls
// carry it; and its random end, for a text that was escaped on its way.
QList<QByteArray> needlesFor(const QString& secret) {
    QList<QByteArray> needles;
    for (const QString& text : {secret, secret.right(kRandomPart)})
        needles += {text.toUtf8(), QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)};
    return needles;
}

// The data source pubs in the test's odbc.ini ($ODBCINI) for `login`, with the settings
// `sourceLogs` of psqlODBC's logs of its connections. The embedded database has none: pubs
// then opens the configured database.
void definePubs(const sql::ConnectInfo& login, const QStringList& sourceLogs) {
    if (login.provider != u"PostgreSQL")
        return;
    QFile odbcini(qEnvironmentVariable("ODBCINI"));
    odbcini.open(QIODevice::WriteOnly);
    odbcini.write(QStringLiteral("[pubs]\nDriver=PostgreSQL Unicode\nServername=%1\nDatabase=%2\n"
                                 "Username=%3\n%4\n")
                      .arg(login.location, login.database, login.user, sourceLogs.join(u'\n'))
                      .toUtf8());
}

}  // namespace

// With a password in PUBS_PASSWORD and each log the suite can meet switched on (Qt's messages
// of every category, and in turn unixODBC's trace, the PostgreSQL ODBC driver's logs as Debian
// registers it and switched on for the driver or for the data source), each program of the
// suite is started as a user starts it, pubs-admin is run on the server, and
// saves are made through the windows of the programs that write, the last of them Latchmark's
// change of the password to a new one (secrets_saves.cpp); both passwords are then looked for
// everywhere they could have gone: every file of the folders the test made, which the programs
// have for their home, data, settings, runtime and temporary folders and unixODBC for its
// trace, and of psqlODBC's log folder written meanwhile, the server's log, the command lines of
// the programs and what they printed. They are nowhere.
class TestSecrets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void programsLeaveThePasswordNowhere_data();
    void programsLeaveThePasswordNowhere();

private:
    // Files holding a password: under `folders`, and in psqlODBC's log folder among those
    // written since the test function began.
    QStringList leaks(const QStringList& folders) const;

    QString secret_;     // the login's password
    QString newSecret_;  // the one Latchmark changes it to
    QDateTime started_;
    std::unique_ptr<testing::TestDatabase> db_;
    std::unique_ptr<testing::TestLogin> login_;
    QTemporaryDir home_;  // the user's home folder of the programs
};

void TestSecrets::init() {
    started_ = QDateTime::currentDateTime().addSecs(-1);  // file times have a coarse grain
    secret_ = makeSecret();
    newSecret_ = makeSecret();
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::SampleData);
    login_ = testing::TestLogin::create(*db, secret_);
    if (db->engine() == testing::TestEngine::PostgreSQL)
        db->execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                        .arg(login_->user()));
    db_ = std::move(db);
}

void TestSecrets::cleanup() {
    login_.reset();
    db_.reset();
}

QStringList TestSecrets::leaks(const QStringList& folders) const {
    const QList<QByteArray> needles = needlesFor(secret_) + needlesFor(newSecret_);
    QStringList found;
    for (const QString& folder : folders)
        found += testing::filesHolding(folder, needles, QDateTime::fromSecsSinceEpoch(0));
    found += testing::filesHolding(testing::kPsqlOdbcLogFolder, needles, started_, testing::Depth::Folder);
    const QByteArray serverLog = testing::TestLogin::serverLog();
    if (std::any_of(needles.begin(), needles.end(), [&](const QByteArray& needle) { return serverLog.contains(needle); }))
        found.append(QStringLiteral("the server's log"));
    found.removeDuplicates();
    return found;
}

void TestSecrets::programsLeaveThePasswordNowhere_data() {
    QTest::addColumn<bool>("trace");              // unixODBC's
    QTest::addColumn<QStringList>("driverLogs");  // in psqlODBC's section of odbcinst.ini
    QTest::addColumn<QStringList>("sourceLogs");  // in the data source's section of odbc.ini
    const QStringList debug{QStringLiteral("Debug=1")};
    const QStringList both{QStringLiteral("Debug=1"), QStringLiteral("CommLog=1")};
    QTest::newRow("unixODBC's trace") << true << QStringList() << QStringList();
    QTest::newRow("the driver's communication log, as Debian registers it") << false << QStringList() << QStringList();
    QTest::newRow("the driver's debug log") << false << debug << QStringList();
    QTest::newRow("both of the driver's logs") << false << both << QStringList();
    QTest::newRow("the data source's logs") << false << QStringList() << both;
}

void TestSecrets::programsLeaveThePasswordNowhere() {
    QFETCH(bool, trace);
    QFETCH(QStringList, driverLogs);
    QFETCH(QStringList, sourceLogs);
    if (!db_)
        return;  // skipped or failed in init
    const QTemporaryDir traceFolder;
    QList<testing::DriverRegistration::Section> changes;
    if (trace)
        changes.append({QStringLiteral("ODBC"),
                        {QStringLiteral("Trace=Yes"), QStringLiteral("TraceFile=") + traceFolder.filePath(QStringLiteral("sql.log"))}});
    if (!driverLogs.isEmpty())
        changes.append({QStringLiteral("PostgreSQL Unicode"), driverLogs});
    const testing::DriverRegistration registration(changes);
    definePubs(login_->connectInfo(), sourceLogs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    // Every folder a program writes in lies in its home: the search looks there.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = home_.filePath(QString::fromLatin1(variable).toLower());
        QVERIFY(QDir().mkpath(folder));
        // A runtime folder others may enter is refused.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    if (changes.isEmpty())
        environment.remove(QStringLiteral("ODBCSYSINI"));  // the machine's, as installed
    else
        environment.insert(QStringLiteral("ODBCSYSINI"), registration.folder());
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    environment.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PUBS_TEST_NEW_PASSWORD"), newSecret_);

    struct Run {
        QString program;
        QStringList arguments;
    };
    QList<Run> runs;
    for (const QString& program : testing::builtPrograms())
        runs.append({program, {}});
    runs.append({QStringLiteral("pubs-suite"), {}});
    if (db_->engine() == testing::TestEngine::PostgreSQL) {
        const sql::ConnectInfo login = login_->connectInfo();
        for (const char* command : {"create-server", "define-dsn"})
            runs.append({QStringLiteral("pubs-admin"),
                         {QString::fromLatin1(command), QStringLiteral("--host"), login.location,
                          QStringLiteral("--user"), login.user, QStringLiteral("--database"), login.database}});
    }
    runs.append({QStringLiteral("secrets_saves"), {}});  // last: it changes the password
    const QList<QByteArray> secrets{secret_.toUtf8(), newSecret_.toUtf8()};
    const auto holdsASecret = [&secrets](const QByteArray& text) {
        return std::any_of(secrets.begin(), secrets.end(), [&](const QByteArray& secret) { return text.contains(secret); });
    };
    const bool server = db_->engine() == testing::TestEngine::PostgreSQL;
    const QStringList programs = testing::builtPrograms();
    const auto statementsLogged = [] { return testing::TestLogin::serverLog().count("statement: "); };
    int sound = 0;
    QList<qint64> started;
    for (const Run& run : runs) {
        const qsizetype statementsBefore = statementsLogged();
        const testing::ProgramRun result = testing::runProgram(run.program, run.arguments, environment);
        started.append(result.processId);
        const QString name = (QStringList{run.program} + run.arguments.mid(0, 1)).join(u' ');
        QVERIFY2(result.ended, qPrintable(name + QStringLiteral(" did not end")));
        QVERIFY2(result.exitStatus == QProcess::NormalExit, qPrintable(name + QStringLiteral(" crashed")));
        QVERIFY2(!holdsASecret(result.output), qPrintable(name + QStringLiteral(" printed a password")));
        // Where the programs can log in, each did at its start: the server logged its
        // statements. Codepickdemo works on the desktop database, which has no login, and
        // Latchmark and Latchword connect only at OK.
        if (server && programs.contains(run.program) && !kNoLoginAtStart.contains(run.program))
            QVERIFY2(statementsLogged() > statementsBefore, qPrintable(name + QStringLiteral(" did not log in")));
        if (run.program == u"secrets_saves")
            QVERIFY2(result.exitCode == 0, result.output.constData());
        for (const QByteArray& line : result.commandLines)
            QVERIFY2(!holdsASecret(line), qPrintable(name + QStringLiteral(" had a password on a command line")));
        ++sound;
    }
    const auto saved = [this](const QString& table, const QString& city) {
        return db_->query(QStringLiteral("select count(*) from %1 where city = ?").arg(table), {city})[0][0].toInt();
    };
    for (const char* program : {"Quillbench", "Sheafsend", "Deskfront"})
        QVERIFY2(saved(QStringLiteral("authors"), QString::fromLatin1(program)) == 1, program);
    QCOMPARE(saved(QStringLiteral("publishers"), QStringLiteral("Inkhouse")), 1);
    QCOMPARE(db_->query(QStringLiteral("select count(*) from publishers where country = 'Inkbind'"))[0][0].toInt(), 1);
    // Latchmark's change took: the new password logs in (the call throws otherwise).
    (void)sql::openDriver(login_->connectInfo(newSecret_));
    const QStringList found = leaks({db_->homePath(), home_.path(), traceFolder.path(), registration.folder()});
    for (const qint64 pid : started)
        testing::removePsqlOdbcLogsOf(pid);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("a password is in ") + found.join(QStringLiteral(", "))));
    testing::recordFigure(QStringLiteral("Secrets"),
                          QStringLiteral("Programs started with %1 (%2)")
                              .arg(QString::fromLatin1(QTest::currentDataTag()), engineName(db_->engine())),
                          runs.size(), sound,
                          QStringLiteral("the password and the one Latchmark set are in no file, output or command line"));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
