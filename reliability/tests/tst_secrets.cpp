#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"
#include "reliability/tests/program_run.h"

#include <QtTest>

#include <memory>

using namespace pubs;

namespace {

// A password as a user might choose one, with the characters that need quoting in a connection
// text or an INI file, and one of its own each run so that no other file can hold it.
// The programs that log in only later than their start.
const QStringList kNoLoginAtStart{QStringLiteral("codepickdemo"), QStringLiteral("latchmark"), QStringLiteral("latchword")};

QString makeSecret() {
    return QStringLiteral("Sæ;t}r=e {t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The forms a leak may take: the text as UTF-8, and as UTF-16 as the ODBC driver's wide calls
// carry it.
QList<QByteArray> needlesFor(const QString& secret) {
    return {secret.toUtf8(), QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
}

// An odbcinst.ini in a folder of its own (ODBCSYSINI names it) with unixODBC's trace on, into
// a trace folder of its own, and the PostgreSQL driver with the logs `driverLogs` names
// ("CommLog=1", "Debug=1").
class OdbcLogs {
public:
    explicit OdbcLogs(const QStringList& driverLogs) {
        QFile odbcinst(sys_.filePath(QStringLiteral("odbcinst.ini")));
        odbcinst.open(QIODevice::WriteOnly);
        odbcinst.write(QStringLiteral("[ODBC]\nTrace=Yes\nTraceFile=%1\n\n[PostgreSQL Unicode]\n"
                                      "Driver=psqlodbcw.so\n%2\n")
                           .arg(trace_.filePath(QStringLiteral("sql.log")), driverLogs.join(u'\n'))
                           .toUtf8());
    }

    QString systemFolder() const { return sys_.path(); }
    QString traceFolder() const { return trace_.path(); }

private:
    QTemporaryDir sys_;
    QTemporaryDir trace_;
};

// The data source pubs in the test's odbc.ini ($ODBCINI) for `login`, with the driver's logs
// `driverLogs` names. The embedded database has none: pubs then opens the configured database.
void definePubs(const sql::ConnectInfo& login, const QStringList& driverLogs) {
    if (login.provider != u"PostgreSQL")
        return;
    QFile odbcini(qEnvironmentVariable("ODBCINI"));
    odbcini.open(QIODevice::WriteOnly);
    odbcini.write(QStringLiteral("[pubs]\nDriver=PostgreSQL Unicode\nServername=%1\nDatabase=%2\n"
                                 "Username=%3\n%4\n")
                      .arg(login.location, login.database, login.user, driverLogs.join(u'\n'))
                      .toUtf8());
}

}  // namespace

// With a password in PUBS_PASSWORD and every log the suite can switch on switched on (Qt's
// messages of every category, unixODBC's trace, the PostgreSQL ODBC driver's logs), each
// program of the suite is started as a user starts it, pubs-admin is run on the server, and
// saves are made through the windows of the programs that write, the last of them Latchmark's
// change of the password to a new one (secrets_saves.cpp); both passwords are then looked for
// everywhere they could have gone: every file of the home and data folders, of the trace folder
// and of the temporary folder written meanwhile, the server's log, the command lines of the
// programs and what they printed. They are nowhere.
class TestSecrets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void programsLeaveThePasswordNowhere_data();
    void programsLeaveThePasswordNowhere();

private:
    // Files holding a password: under `folders`, and in the temporary folder among those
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
    found += testing::filesHolding(QDir::tempPath(), needles, started_);
    const QByteArray serverLog = testing::TestLogin::serverLog();
    if (std::any_of(needles.begin(), needles.end(), [&](const QByteArray& needle) { return serverLog.contains(needle); }))
        found.append(QStringLiteral("the server's log"));
    found.removeDuplicates();
    return found;
}

void TestSecrets::programsLeaveThePasswordNowhere_data() {
    QTest::addColumn<QStringList>("driverLogs");
    QTest::addColumn<bool>("connects");
    QTest::newRow("unixODBC's trace") << QStringList() << true;
    // The driver's logs take the connection text: the suite then sends no password, and says why.
    QTest::newRow("the driver's communication log, as Debian sets it")
        << QStringList{QStringLiteral("CommLog=1")} << false;
    QTest::newRow("the driver's debug log") << QStringList{QStringLiteral("Debug=1")} << false;
}

void TestSecrets::programsLeaveThePasswordNowhere() {
    QFETCH(QStringList, driverLogs);
    QFETCH(bool, connects);
    if (!db_)
        return;  // skipped or failed in init
    const OdbcLogs logs(driverLogs);
    definePubs(login_->connectInfo(), driverLogs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(folder), home_.filePath(QString::fromLatin1(folder).toLower()));
    environment.insert(QStringLiteral("ODBCSYSINI"), logs.systemFolder());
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
    for (const Run& run : runs) {
        const qsizetype statementsBefore = statementsLogged();
        const testing::ProgramRun result = testing::runProgram(run.program, run.arguments, environment);
        const QString name = (QStringList{run.program} + run.arguments.mid(0, 1)).join(u' ');
        QVERIFY2(result.ended, qPrintable(name + QStringLiteral(" did not end")));
        QVERIFY2(result.exitStatus == QProcess::NormalExit, qPrintable(name + QStringLiteral(" crashed")));
        QVERIFY2(!holdsASecret(result.output), qPrintable(name + QStringLiteral(" printed a password")));
        // Where the programs can log in, each did at its start: the server logged its
        // statements. Codepickdemo works on the desktop database, which has no login, and
        // Latchmark and Latchword connect only at OK.
        if (server && connects && programs.contains(run.program) && !kNoLoginAtStart.contains(run.program))
            QVERIFY2(statementsLogged() > statementsBefore, qPrintable(name + QStringLiteral(" did not log in")));
        if (run.program == u"secrets_saves") {
            if (connects || !server)
                QVERIFY2(result.exitCode == 0, result.output.constData());
            else  // what the windows said instead of saving
                QVERIFY2(result.output.contains("so the password was not sent"), result.output.constData());
        }
        for (const QByteArray& line : result.commandLines)
            QVERIFY2(!holdsASecret(line), qPrintable(name + QStringLiteral(" had a password on a command line")));
        ++sound;
    }
    if (connects || !server) {
        const auto saved = [this](const QString& table, const QString& city) {
            return db_->query(QStringLiteral("select count(*) from %1 where city = ?").arg(table), {city})[0][0].toInt();
        };
        for (const char* program : {"Quillbench", "Sheafsend", "Deskfront"})
            QVERIFY2(saved(QStringLiteral("authors"), QString::fromLatin1(program)) == 1, program);
        QCOMPARE(saved(QStringLiteral("publishers"), QStringLiteral("Inkhouse")), 1);
        QCOMPARE(db_->query(QStringLiteral("select count(*) from publishers where country = 'Inkbind'"))[0][0].toInt(), 1);
        // Latchmark's change took: the new password logs in (the call throws otherwise).
        (void)sql::openDriver(login_->connectInfo(newSecret_));
    }
    const QStringList found = leaks({db_->homePath(), home_.path(), logs.traceFolder()});
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("a password is in ") + found.join(QStringLiteral(", "))));
    testing::recordFigure(QStringLiteral("Secrets"),
                          QStringLiteral("Programs started with %1 (%2)")
                              .arg(QString::fromLatin1(QTest::currentDataTag()), engineName(db_->engine())),
                          runs.size(), sound,
                          QStringLiteral("the password and the one Latchmark set are in no file, output or command line"));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
