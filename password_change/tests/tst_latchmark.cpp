#include "contracts/rdo/rdo_engine.h"
#include "password_change/f_main.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/testing/test_login.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pubs;
using pubs::forms::retype;
using pubs::password_change::FMain;
using pubs::testing::TestEngine;
using pubs::testing::TestLogin;

namespace {

const QString kLatchmark = QStringLiteral(LATCHMARK_PASSWORD_CALL);
const QString kLatchword = QStringLiteral(LATCHWORD_PASSWORD_CALL);
const QString kOld = QStringLiteral("Old-pass 1");

bool start(FMain& w) {
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

void typeInto(FMain& w, const QString& old, const QString& fresh, const QString& confirm) {
    retype(w.txtOld, old);
    retype(w.txtNew, fresh);
    retype(w.txtNewConfirm, confirm);
}

QStringList boxTexts(const FMain& w) {
    return {w.txtOld->text(), w.txtNew->text(), w.txtNewConfirm->text()};
}

QStringList messageTexts(const forms::MessageRecorder& messages) {
    QStringList texts;
    for (const forms::MessageRequest& request : messages.requests())
        texts.append(request.text);
    return texts;
}

// The suite's settings name a database that is not there, and no data source is defined: an
// attempt to reach a server would show an error.
void pointAtNoDatabase(const testing::TestDatabase& db) {
    testing::writeSuiteSettings(db.homePath(), {QStringLiteral("SQLite"),
                                                QDir(db.homePath()).filePath(QStringLiteral("missing/pubs.db")),
                                                QStringLiteral("pubs"), QStringLiteral("sa"), {}});
}

// The program's messages to its log (Qt's warnings and debug output), kept while it lives.
class QtMessages {
public:
    QtMessages() {
        texts() = {};
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            texts().append(text);
        });
    }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    static QStringList& texts() {
        static QStringList kept;
        return kept;
    }

private:
    QtMessageHandler previous_;
};

// The command lines of every process this test may read.
QByteArray commandLines() {
    QByteArray all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile line(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (line.open(QIODevice::ReadOnly))
            all += line.readAll() + '\n';
    }
    return all;
}

// What `secret` would look like in a file: UTF-8 or UTF-16.
bool holds(const QByteArray& bytes, const QString& secret) {
    return bytes.contains(secret.toUtf8()) ||
           bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2));
}

}  // namespace

// Latchmark's and Latchword's window through its class, on every engine: the data source pubs
// (in the test's odbc.ini on PostgreSQL, the fallback to the configured database on SQLite)
// connects as a login of the test's own.
class TestLatchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowAsLaidOut();
    void changes_data();
    void changes();
    void mismatchContactsNoServer_data();
    void mismatchContactsNoServer();
    void keysPressTheButtons();
    void secondOkAfterAFailureIsAFreshAttempt();
    void failuresShowTheErrorAndKeepTheTexts_data();
    void failuresShowTheErrorAndKeepTheTexts();
    void passwordsStayOutOfEverything();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void programsKeepTheirMemoryPrivate_data();
    void programsKeepTheirMemoryPrivate();
};

void TestLatchmark::initTestCase() {
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), QStringLiteral("Latchmark"),
                       forms::CommandLine::Ignored);
}

void TestLatchmark::windowAsLaidOut() {
    FMain w(kLatchmark);
    QVERIFY(start(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Change Password"));
    QCOMPARE(w.size(), QSize(forms::twipsToPixelsX(4530), forms::twipsToPixelsY(2580)));
    QCOMPARE(w.pos(), QPoint(forms::twipsToPixelsX(1665), forms::twipsToPixelsY(2325)));
    // A fixed dialog frame with only a close box, of the kind left out of the task bar.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::WindowFlags(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    const QStringList misplaced = forms::placeProblems({
        {&w, "lbl(0)", 180, 180, 1905, 195},    {&w, "txtOld", 180, 450, 1905, 315},
        {&w, "lbl(1)", 180, 900, 1905, 195},    {&w, "txtNew", 180, 1170, 1905, 315},
        {&w, "lbl(2)", 180, 1620, 1815, 195},   {&w, "txtNewConfirm", 180, 1890, 1905, 315},
        {&w, "cmd(0)", 2970, 360, 1185, 465},   {&w, "cmd(1)", 2970, 1080, 1185, 465},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    const QStringList captions = forms::labelProblems(w, {{"txtOld", "lbl(0)", "Old Password"},
                                                          {"txtNew", "lbl(1)", "New Password"},
                                                          {"txtNewConfirm", "lbl(2)", "Confirm New Password"}});
    QVERIFY2(captions.isEmpty(), qPrintable(captions.join(u'\n')));
    const QStringList unnamed = forms::accessibilityProblems(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    QCOMPARE(forms::tabOrder(w.txtOld), (QStringList{"txtOld", "txtNew", "txtNewConfirm", "cmd(0)", "cmd(1)"}));
    QCOMPARE(QApplication::focusWidget(), w.txtOld);

    QCOMPARE(w.cmd[0]->text(), QStringLiteral("OK"));
    QCOMPARE(w.cmd[1]->text(), QStringLiteral("Cancel"));
    QVERIFY(w.cmd[0]->isDefault());
    QVERIFY(!w.cmd[1]->isDefault());
    // Empty boxes that show a "*" for each character and give nothing away.
    for (QLineEdit* box : {w.txtOld, w.txtNew, w.txtNewConfirm}) {
        QVERIFY(box->text().isEmpty());
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        retype(box, QStringLiteral("säx"));
        QCOMPARE(box->displayText(), QStringLiteral("***"));
    }
}

void TestLatchmark::changes_data() {
    QTest::addColumn<QString>("callText");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<bool>("accepted");  // on SQLite; an empty new password is refused on PostgreSQL
    const struct {
        const char* name;
        QString old, newPassword;
        bool accepted;
    } cases[] = {
        {"right old password", kOld, QStringLiteral("Second-pass 2"), true},
        {"wrong old password", QStringLiteral("not it"), QStringLiteral("Second-pass 2"), false},
        {"old password in capitals", kOld.toUpper(), QStringLiteral("Second-pass 2"), false},
        {"quotes and SQL characters", kOld, QStringLiteral("it's \"x\"; -- ? {fn} %s"), true},
        {"empty new password", kOld, QString(), true},
    };
    for (const auto& program : {std::pair{"Latchmark", kLatchmark}, std::pair{"Latchword", kLatchword}})
        for (const auto& c : cases)
            QTest::addRow("%s, %s", program.first, c.name) << program.second << c.old << c.newPassword << c.accepted;
}

// After OK the login's password is the new one, or the dialog says it could not change it and
// keeps the three texts; either way the attempt's connection is gone.
void TestLatchmark::changes() {
    QFETCH(QString, callText);
    QFETCH(QString, old);
    QFETCH(QString, newPassword);
    QFETCH(bool, accepted);
    PUBS_TEST_DATABASE(db);
    const auto login = TestLogin::create(*db, kOld);
    login->defineDataSource();
    // A server login cannot log in without a password, so sp_password refuses an empty one.
    const bool changed = accepted && !(newPassword.isEmpty() && db->engine() == TestEngine::PostgreSQL);
    forms::MessageRecorder messages;
    FMain w(callText);
    QVERIFY(start(w));
    typeInto(w, old, newPassword, newPassword);
    forms::click(w.cmd[0]);

    QCOMPARE(messageTexts(messages),
             QStringList{changed ? QStringLiteral("Password changed.") : QStringLiteral("Unable to change password.")});
    QCOMPARE(messages.requests().front().title, QStringLiteral("Latchmark"));
    QVERIFY(!db->openInThisProcess());
    if (changed) {
        QVERIFY(!w.isVisible());
        QVERIFY(login->logsIn(newPassword));
        // A login without a password takes any password given.
        if (!newPassword.isEmpty())
            QVERIFY(!login->logsIn(kOld));
    } else {
        QVERIFY(w.isVisible());
        QCOMPARE(boxTexts(w), (QStringList{old, newPassword, newPassword}));
        QVERIFY(login->logsIn(kOld));
        if (!newPassword.isEmpty())
            QVERIFY(!login->logsIn(newPassword));
    }
}

void TestLatchmark::mismatchContactsNoServer_data() {
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("differ in case only") << QStringLiteral("Second") << QStringLiteral("second");
    QTest::newRow("confirmation empty") << QStringLiteral("Second") << QString();
    QTest::newRow("trailing space") << QStringLiteral("Second") << QStringLiteral("Second ");
}

// The two new entries must be the same text: otherwise the server is not contacted, the two
// boxes are emptied and the old password stays.
void TestLatchmark::mismatchContactsNoServer() {
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    PUBS_TEST_DATABASE(db);
    pointAtNoDatabase(*db);
    forms::MessageRecorder messages;
    FMain w(kLatchmark);
    QVERIFY(start(w));
    typeInto(w, kOld, newPassword, confirmation);
    forms::click(w.cmd[0]);
    QCOMPARE(messageTexts(messages), QStringList{QStringLiteral("New passwords do not match.")});
    QCOMPARE(boxTexts(w), (QStringList{kOld, QString(), QString()}));
    QCOMPARE(QApplication::focusWidget(), w.txtNew);
    QVERIFY(w.isVisible());
}

// Enter in any box presses OK; Esc presses Cancel, which closes without contacting the server.
void TestLatchmark::keysPressTheButtons() {
    PUBS_TEST_DATABASE(db);
    pointAtNoDatabase(*db);
    forms::MessageRecorder messages;
    FMain w(kLatchmark);
    QVERIFY(start(w));
    for (QLineEdit* box : {w.txtOld, w.txtNew, w.txtNewConfirm}) {
        typeInto(w, kOld, QStringLiteral("Second"), QStringLiteral("Third"));
        QTest::keyClick(box, Qt::Key_Return);
    }
    QCOMPARE(messageTexts(messages), QStringList(3, QStringLiteral("New passwords do not match.")));
    QSignalSpy cancel(w.cmd[1], &QPushButton::clicked);
    QTest::keyClick(w.txtOld, Qt::Key_Escape);
    QCOMPARE(cancel.count(), 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(messages.requests().size(), 3);
}

// Nothing of a failed attempt is kept: the next OK opens a connection of its own.
void TestLatchmark::secondOkAfterAFailureIsAFreshAttempt() {
    PUBS_TEST_DATABASE(db);
    const auto login = TestLogin::create(*db, kOld);
    login->defineDataSource();
    forms::MessageRecorder messages;
    FMain w(kLatchword);
    QVERIFY(start(w));
    typeInto(w, QStringLiteral("not it"), QStringLiteral("Second"), QStringLiteral("Second"));
    forms::click(w.cmd[0]);
    QCOMPARE(messageTexts(messages), QStringList{QStringLiteral("Unable to change password.")});
    QVERIFY(!db->openInThisProcess());
    retype(w.txtOld, kOld);
    forms::click(w.cmd[0]);
    QCOMPARE(messageTexts(messages).last(), QStringLiteral("Password changed."));
    QVERIFY(login->logsIn(QStringLiteral("Second")));
}

void TestLatchmark::failuresShowTheErrorAndKeepTheTexts_data() {
    QTest::addColumn<bool>("reachable");
    QTest::newRow("no password procedure") << true;
    QTest::newRow("server unreachable") << false;
}

// A failure shows the error number, CR LF and the description; the dialog keeps its texts, and
// neither the message nor the error collection repeats a password.
void TestLatchmark::failuresShowTheErrorAndKeepTheTexts() {
    QFETCH(bool, reachable);
    PUBS_TEST_DATABASE(db);
    const auto login = TestLogin::create(*db, kOld);
    const bool embedded = db->engine() == TestEngine::SQLite;
    if (!reachable && embedded) {
        pointAtNoDatabase(*db);
    } else if (embedded) {
        db->execute(QStringLiteral("DELETE FROM Procedures WHERE ProcedureName = 'sp_password'"));
    } else {
        // The server's own database has no password procedure; nothing listens on port 1.
        sql::ConnectInfo elsewhere = login->connectInfo();
        if (reachable)
            elsewhere.database = QStringLiteral("postgres");
        else
            elsewhere.location = QStringLiteral("127.0.0.1:1");
        sql::definePostgresDataSource(QStringLiteral("pubs"), elsewhere);
    }
    forms::MessageRecorder messages;
    FMain w(kLatchmark);
    QVERIFY(start(w));
    const QString newPassword = QStringLiteral("Second-pass 2");
    typeInto(w, kOld, newPassword, newPassword);
    forms::click(w.cmd[0]);

    QCOMPARE(messages.requests().size(), 1);
    const QString shown = messages.requests().front().text;
    const rdo::rdoErrorList& errors = rdo::engine().rdoErrors();
    QVERIFY(errors.Count() > 0);
    QCOMPARE(shown, QString::number(errors.Item(0).Number()) + QStringLiteral("\r\n") + errors.Item(0).Description());
    if (reachable)
        QVERIFY2(shown.contains(QLatin1String("sp_password")), qPrintable(shown));
    else if (!embedded)  // the server of a data source is named in its definition
        QVERIFY2(shown.contains(QLatin1String("in its entry of odbc.ini")), qPrintable(shown));
    for (const rdo::rdoError& error : errors)
        QVERIFY(!error.Description().contains(kOld) && !error.Description().contains(newPassword));
    QVERIFY(!shown.contains(kOld) && !shown.contains(newPassword));
    QVERIFY(w.isVisible());
    QCOMPARE(boxTexts(w), (QStringList{kOld, newPassword, newPassword}));
    QVERIFY(!db->openInThisProcess());
}

// The passwords of a refused and of a successful change, typed into the window, end up in no
// message, no log line of the program or the server, no file of the suite, no process's command
// line, and not in the boxes once the dialog has closed.
void TestLatchmark::passwordsStayOutOfEverything() {
    PUBS_TEST_DATABASE(db);
    const auto unique = [](const char* prefix) {
        return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128);
    };
    const QString old = unique("old-");
    const QString wrong = unique("wrong-");
    const QString refused = unique("refused-");
    const QString changed = unique("new-");
    const auto login = TestLogin::create(*db, old);
    login->defineDataSource();
    const qsizetype serverLogStart = TestLogin::serverLog().size();
    QtMessages logged;
    forms::MessageRecorder messages;
    {
        FMain w(kLatchword);
        QVERIFY(start(w));
        typeInto(w, wrong, refused, refused);
        forms::click(w.cmd[0]);
        typeInto(w, old, changed, changed);
        forms::click(w.cmd[0]);
        QCOMPARE(messageTexts(messages),
                 (QStringList{QStringLiteral("Unable to change password."), QStringLiteral("Password changed.")}));
        // Closed with its boxes emptied, and no undo brings a text back.
        QVERIFY(!w.isVisible());
        for (QLineEdit* box : {w.txtOld, w.txtNew, w.txtNewConfirm}) {
            QVERIFY(box->text().isEmpty());
            box->undo();
            QVERIFY(box->text().isEmpty());
        }
    }
    QVERIFY(login->logsIn(changed));

    const QStringList secrets = {old, wrong, refused, changed};
    QByteArray files;
    QDirIterator home(db->homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (home.hasNext()) {
        QFile file(home.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        files += file.readAll();
    }
    QVERIFY(!files.isEmpty());
    if (db->engine() == TestEngine::SQLite) {
        QFile database(db->connectInfo().location);
        QVERIFY(database.open(QIODevice::ReadOnly));
        files += database.readAll();
    }
    const QByteArray serverLog = TestLogin::serverLog().mid(serverLogStart);
    if (db->engine() == TestEngine::PostgreSQL)
        QVERIFY2(serverLog.contains("sp_password"), "the test login's statements are not logged");
    const QByteArray processes = commandLines();
    for (const QString& secret : secrets) {
        for (const QString& text : messageTexts(messages) + QtMessages::texts())
            QVERIFY2(!text.contains(secret), qPrintable(text));
        QVERIFY2(!holds(files, secret), "a file of the suite");
        QVERIFY2(!holds(serverLog, secret), "the server's log");
        QVERIFY2(!holds(processes, secret), "a command line");
    }
}

void TestLatchmark::closingEndsTheProgram_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("Cancel");
    QTest::newRow("Esc") << QStringLiteral("Esc");
    QTest::newRow("close box") << QStringLiteral("close box");
    QTest::newRow("password changed") << QStringLiteral("change");
}

// The dialog is the program's only window: each way it closes ends the program's event loop.
// Cancel, Esc and the close box contact no server.
void TestLatchmark::closingEndsTheProgram() {
    QFETCH(QString, how);
    PUBS_TEST_DATABASE(db);
    std::unique_ptr<TestLogin> login;
    if (how == QLatin1String("change")) {
        login = TestLogin::create(*db, kOld);
        login->defineDataSource();
    } else {
        pointAtNoDatabase(*db);
    }
    forms::MessageRecorder messages;
    FMain w(kLatchmark);
    QVERIFY(start(w));
    typeInto(w, kOld, QStringLiteral("Second"), QStringLiteral("Second"));
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    guard.start(10'000);
    QTimer::singleShot(0, &w, [&] {
        if (how == QLatin1String("Cancel"))
            forms::click(w.cmd[1]);
        else if (how == QLatin1String("Esc"))
            QTest::keyClick(w.txtNew, Qt::Key_Escape);
        else if (how == QLatin1String("close box"))
            w.close();
        else
            forms::click(w.cmd[0]);
    });
    QCoreApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(messageTexts(messages),
             how == QLatin1String("change") ? QStringList{QStringLiteral("Password changed.")} : QStringList());
}

void TestLatchmark::programsKeepTheirMemoryPrivate_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("latchmark") << QStringLiteral(LATCHMARK_PROGRAM);
    QTest::newRow("latchword") << QStringLiteral(LATCHWORD_PROGRAM);
}

// The programs' memory holds passwords: from its start a program writes no core dump, and
// (for a user other than root, who could read it anyway) its memory is not readable through
// /proc by the user's other processes. It is started without arguments.
void TestLatchmark::programsKeepTheirMemoryPrivate() {
    QFETCH(QString, program);
    PUBS_TEST_DATABASE(db);
    pointAtNoDatabase(*db);
    QProcess child;
    child.setProgram(program);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Core dumps allowed as far as the test may allow them, so the program's own limit shows.
    child.setChildProcessModifier([] {
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
    });
    rlimit allowed{};
    ::getrlimit(RLIMIT_CORE, &allowed);
    if (allowed.rlim_max == 0)
        QSKIP("core dumps are off for this test already, so the program's own setting cannot show");
    child.start();
    QVERIFY(child.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1").arg(child.processId());
    bool limited = false;
    bool hidden = ::geteuid() == 0;
    QElapsedTimer waited;
    waited.start();
    while (!(limited && hidden) && waited.elapsed() < 10'000 && child.state() == QProcess::Running) {
        QFile limits(proc + QStringLiteral("/limits"));
        if (limits.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : limits.readAll().split('\n'))
                if (line.startsWith("Max core file size"))
                    limited = line.simplified().split(' ').mid(4, 2) == QList<QByteArray>{"0", "0"};
        }
        struct stat status {};
        if (!hidden && ::stat(QFile::encodeName(proc).constData(), &status) == 0)
            hidden = status.st_uid == 0;
        QTest::qWait(20);
    }
    QFile commandLine(proc + QStringLiteral("/cmdline"));
    const QByteArray arguments = commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
    child.terminate();
    QVERIFY(child.waitForFinished(10'000));
    QVERIFY(limited);
    QVERIFY(hidden);
    QCOMPARE(arguments.count('\0'), 1);
}

QTEST_MAIN(TestLatchmark)
#include "tst_latchmark.moc"
