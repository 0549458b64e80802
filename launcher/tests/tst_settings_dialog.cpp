#include "contracts/data_source.h"
#include "contracts/settings.h"
#include "contracts/settings_file.h"
#include "launcher/launcher_window.h"
#include "launcher/session_password.h"
#include "launcher/settings_dialog.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_login.h"

#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace pubs;
using launcher::SettingsDialog;
using testing::TestEngine;

// The settings dialog writes exactly what it shows and never a password, tries a connection
// without writing anything, and shows and defines the data source pubs.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { qunsetenv("PUBS_PASSWORD"); }
    void writesWhatItShowsAndNoPassword_data();
    void writesWhatItShowsAndNoPassword();
    void okAsksBeforeKeepingAMissingDatabaseFile_data();
    void okAsksBeforeKeepingAMissingDatabaseFile();
    void cancelWritesNothing();
    void browseFillsInTheChosenFile();
    void replacesAFileItCannotRead();
    void refusesValuesItCannotUse_data();
    void refusesValuesItCannotUse();
    void testConnectionReportsInPlainWords_data();
    void testConnectionReportsInPlainWords();
    void wrongPasswordIsAskedForAndNeverWritten();
    void aPasswordIsAskedOnceInTheLaunchersRun();
    void showsAndDefinesTheDataSource();
    void saysWhenTheDataSourcesFileCannotBeRead();
    void canBeUsedByKeyboardAndScreenReader();

private:
    static QString settingsPath() { return settings::settingsFilePath(); }
    static QByteArray settingsBytes() {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // QVERIFY returns from the function it stands in, so a failed open is recorded as a failure
    // while the calling test goes on.
    static void writeSettings(const QByteArray& text) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Finds the entry by its data, the provider's name as the settings file has it, and not by its
    // caption. For a name that is not in the list findData gives -1, which clears the choice.
    static void choose(SettingsDialog& dialog, const QString& provider) {
        dialog.cboProvider->setCurrentIndex(dialog.cboProvider->findData(provider));
    }
    // The dialog's fields set to `info`, the way a user would fill them in.
    static void fillIn(SettingsDialog& dialog, const sql::ConnectInfo& info);

    std::unique_ptr<QTemporaryDir> home_;
    launcher::SessionPassword session_;  // the launcher's, made afresh for each test
};

namespace {

// Long and odd enough that finding it in a written file can only mean that the password was
// written there.
const QByteArray kSecret = "S3cret-only-in-the-environment";

// A port on this machine where nothing listens.
quint16 closedPort() {
    // Listening without naming a port lets the system pick a free one. The number is read before
    // the destructor closes the server on return, so the caller gets a port that was free a moment
    // ago.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace

void TestSettingsDialog::initTestCase() {
    forms::installLoginDialog();
    // The file dialog keeps its history in Qt's own settings file: in test mode a test's, not
    // the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettingsDialog::init() {
    session_.forget();
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_->path()));
    qputenv("ODBCINI", QFile::encodeName(QDir(home_->path()).filePath(QStringLiteral("odbc.ini"))));
}

void TestSettingsDialog::fillIn(SettingsDialog& dialog, const sql::ConnectInfo& info) {
    // The provider comes first because the choice decides which boxes are enabled, as it would for
    // a user.
    choose(dialog, info.provider);
    if (info.provider == QLatin1String("SQLite")) {
        dialog.txtFile->setText(info.location);
    } else if (info.location.startsWith(u'/')) {
        // A location that begins with a slash is a socket folder, which takes no port, so a number
        // left in the port box would be refused.
        dialog.txtHost->setText(info.location);
        dialog.txtPort->clear();
    } else {
        // Splits at the first colon: db.example.org:5433 gives db.example.org and 5433, and
        // without a colon the port stays empty. This counts on a host with no colons of its own,
        // so a bare IPv6 address does not fit here.
        dialog.txtHost->setText(info.location.section(u':', 0, 0));
        dialog.txtPort->setText(info.location.section(u':', 1));
    }
    dialog.txtUser->setText(info.user);
    dialog.txtDatabase->setText(info.database);
}

void TestSettingsDialog::writesWhatItShowsAndNoPassword_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");
    // What the reader must give back: the file for SQLite, otherwise the host and port joined by a
    // colon, or the host box as it stands when the port is empty.
    QTest::addColumn<QString>("location");
    QTest::newRow("embedded") << "SQLite" << "/data/pubs.db" << "" << "" << "ann" << "pubs" << "/data/pubs.db";
    QTest::newRow("PostgreSQL host and port")
        << "PostgreSQL" << "" << "db.example.org" << "5433" << "ann" << "pubs2" << "db.example.org:5433";
    QTest::newRow("PostgreSQL socket folder")
        << "PostgreSQL" << "" << "/run/postgresql" << "" << "sa" << "pubs" << "/run/postgresql";
    // A port typed after the host in the same box is accepted as long as the port box is empty.
    QTest::newRow("PostgreSQL host:port without a port")
        << "PostgreSQL" << "" << "db.example.org:5433" << "" << "sa" << "pubs" << "db.example.org:5433";
    // The brackets keep the colons of the address apart from the one before the port, so ::1 with
    // 1433 becomes [::1]:1433.
    QTest::newRow("SQL Server at an IPv6 address") << "SQLOLEDB.1" << "" << "::1" << "1433" << "sa" << "pubs"
                                                   << "[::1]:1433";
    // What the file format would otherwise read as a list, a comment or an escape.
    QTest::newRow("values the file must quote")
        << "PostgreSQL" << "" << "db" << "" << "ann, \"the\" ; #1 \\ ü" << "@pubs=x" << "db";
}

// The settings file then holds the values given and the key the keyring path wrote, and the
// reader takes it back as it was given. The password the session had is nowhere in it.
void TestSettingsDialog::writesWhatItShowsAndNoPassword() {
    QFETCH(QString, provider);
    QFETCH(QString, file);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, location);
    writeSettings("; by hand\n[server]\nprovider=PostgreSQL\nlocation=old:1\nremember_password=true\n");
    qputenv("PUBS_PASSWORD", kSecret);

    SettingsDialog dialog(session_);
    QCOMPARE(dialog.txtHost->text(), QStringLiteral("old"));
    QCOMPARE(dialog.txtPort->text(), QStringLiteral("1"));
    choose(dialog, provider);
    const bool embedded = provider == QLatin1String("SQLite");
    QCOMPARE(dialog.txtFile->isEnabled(), embedded);
    QCOMPARE(dialog.cmdBrowse->isEnabled(), embedded);
    QCOMPARE(dialog.txtHost->isEnabled(), !embedded);
    QCOMPARE(dialog.txtPort->isEnabled(), !embedded);
    QCOMPARE(dialog.txtDatabase->isEnabled(), !embedded);
    if (embedded)
        dialog.txtFile->setText(file);
    else
        dialog.txtHost->setText(host);
    dialog.txtPort->setText(port);
    dialog.txtUser->setText(user);
    dialog.txtDatabase->setText(database);
    forms::MessageRecorder messages;  // Yes: keeps a database file that is not there yet
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    // Only a database file that does not exist is asked about.
    const bool missing = embedded && !QFileInfo::exists(file);
    if (missing)
        QVERIFY2(messages.requests().size() == 1 && messages.requests()[0].buttons == forms::Buttons::YesNo &&
                     messages.requests()[0].text.contains(file),
                 qPrintable(messages.requests().value(0).text));
    else
        QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const QByteArray written = settingsBytes();
    QVERIFY2(!written.contains(kSecret), written.constData());
    QVERIFY2(!QString::fromUtf8(written).contains(QRegularExpression(QStringLiteral("^\\s*password\\s*="),
                                                                     QRegularExpression::MultilineOption)),
             written.constData());
    QVERIFY(!settings::settingsFileProblem(settingsPath()));
    const settings::ServerSettings server = settings::serverSettings();
    QCOMPARE(server.provider, provider);
    QCOMPARE(server.location, location);
    QCOMPARE(server.user, user);
    QCOMPARE(server.database, database);
    QVERIFY(QSettings(settingsPath(), QSettings::IniFormat).value(QStringLiteral("server/remember_password")).toBool());
}

void TestSettingsDialog::okAsksBeforeKeepingAMissingDatabaseFile_data() {
    QTest::addColumn<QString>("file");  // in the suite's folder; "<default>" for its default file
    QTest::addColumn<bool>("made");
    QTest::addColumn<forms::Answer>("answer");
    // Where no question is expected the answer column has no effect, and the dialog must simply be
    // accepted.
    QTest::addColumn<QString>("asked");  // a part of the question, none when none is asked
    QTest::newRow("an existing file") << "made.db" << true << forms::Answer::Yes << "";
    QTest::newRow("the default, made on first use") << "<default>" << false << forms::Answer::Yes << "";
    QTest::newRow("none: the default") << "" << false << forms::Answer::Yes << "";
    QTest::newRow("a missing file, kept")
        << "none.db" << false << forms::Answer::Yes << "none.db does not exist. The programs cannot open it";
    QTest::newRow("a missing file, not kept") << "none.db" << false << forms::Answer::No << "make one with pubs-admin";
    QTest::newRow("in a folder that does not exist")
        << "nowhere/pubs.db" << false << forms::Answer::Yes << "does not exist, nor does its folder.";
}

// Yes writes the file named; No writes nothing and goes back to the file's box.
void TestSettingsDialog::okAsksBeforeKeepingAMissingDatabaseFile() {
    QFETCH(QString, file);
    QFETCH(bool, made);
    QFETCH(forms::Answer, answer);
    QFETCH(QString, asked);
    const QString path = file == QLatin1String("<default>") ? sql::embedded::defaultDatabasePath()
                         : file.isEmpty()                   ? QString()
                                                            : QDir(home_->path()).filePath(file);
    if (made)
        sql::embedded::createDatabase(path, sql::embedded::Contents::Schema);
    writeSettings("[server]\nprovider=PostgreSQL\nlocation=old:1\n");
    const QByteArray before = settingsBytes();

    SettingsDialog dialog(session_);
    dialog.show();
    fillIn(dialog, {QStringLiteral("SQLite"), path, QStringLiteral("pubs"), QStringLiteral("sa"), {}});
    forms::MessageRecorder messages(answer);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    if (asked.isEmpty()) {
        QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    } else {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.requests()[0].buttons, forms::Buttons::YesNo);
        QVERIFY2(messages.requests()[0].text.contains(asked), qPrintable(messages.requests()[0].text));
    }
    const bool kept = answer == forms::Answer::Yes;
    QCOMPARE(dialog.result(), int(kept ? QDialog::Accepted : QDialog::Rejected));
    if (kept) {
        QCOMPARE(settings::serverSettings().location, path.isEmpty() ? sql::embedded::defaultDatabasePath() : path);
    } else {
        QCOMPARE(settingsBytes(), before);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), dialog.txtFile);
    }
}

void TestSettingsDialog::cancelWritesNothing() {
    for (const QByteArray& before : {QByteArray("[server]\nprovider=SQLite\n"), QByteArray()}) {
        if (before.isEmpty())
            QFile::remove(settingsPath());
        else
            writeSettings(before);
        SettingsDialog dialog(session_);
        fillIn(dialog, {QStringLiteral("PostgreSQL"), QStringLiteral("db:5432"), QStringLiteral("pubs"),
                        QStringLiteral("ann"), {}});
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(settingsBytes(), before.isEmpty() ? QByteArray("<none>") : before);
    }
}

void TestSettingsDialog::browseFillsInTheChosenFile() {
    const QString chosen = QDir(home_->path()).filePath(QStringLiteral("chosen.db"));
    sql::embedded::createDatabase(chosen, sql::embedded::Contents::Schema);
    SettingsDialog dialog(session_);
    forms::DialogResponder files([&](QDialog& asked) {
        auto* browse = qobject_cast<QFileDialog*>(&asked);
        QVERIFY(browse);
        QCOMPARE(browse->fileMode(), QFileDialog::ExistingFile);
        browse->selectFile(chosen);
        static_cast<QDialog*>(browse)->accept();  // as its Open button does
    });
    QTest::mouseClick(dialog.cmdBrowse, Qt::LeftButton);
    QCOMPARE(files.titles().size(), 1);
    QCOMPARE(dialog.txtFile->text(), chosen);
}

// The launcher's way out of a file the suite refuses: the dialog says why and OK writes a
// clean one.
void TestSettingsDialog::replacesAFileItCannotRead() {
    writeSettings("[server]\nprovidr=PostgreSQL\n");
    SettingsDialog dialog(session_);
    QVERIFY(dialog.lblProblem->isVisibleTo(&dialog));
    QVERIFY2(dialog.lblProblem->text().contains(QStringLiteral("line 2: unknown key 'providr'")),
             qPrintable(dialog.lblProblem->text()));
    QCOMPARE(dialog.accessibleDescription(), dialog.lblProblem->text());
    QCOMPARE(dialog.cboProvider->currentData().toString(), QStringLiteral("SQLite"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    QVERIFY(!settings::settingsFileProblem(settingsPath()));
    QVERIFY(settings::serverSettings().embedded());

    SettingsDialog again(session_);
    QVERIFY(!again.lblProblem->isVisibleTo(&again));
}

void TestSettingsDialog::refusesValuesItCannotUse_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // The object name of the box that must have the focus after the message.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    // A single blank counts as no host at all.
    QTest::newRow("no host") << " " << "5432" << "txtHost" << "Enter the server's host name";
    // One more than 65535, the largest number a 16-bit port can hold.
    QTest::newRow("port past the last") << "db" << "65536" << "txtPort" << "with a port from 1 to 65535";
    QTest::newRow("port of a socket folder") << "/run/postgresql" << "5432" << "txtPort"
                                             << "A socket folder takes no port";
}

// OK, Test connection and Define data source all say what to correct, put the focus there and
// write nothing.
void TestSettingsDialog::refusesValuesItCannotUse() {
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, box);
    QFETCH(QString, message);
    SettingsDialog dialog(session_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, QStringLiteral("PostgreSQL"));
    dialog.txtHost->setText(host);
    dialog.txtPort->setText(port);
    for (QPushButton* button : {dialog.cmdOK, dialog.cmdTest, dialog.cmdDefineDataSource}) {
        forms::MessageRecorder messages;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(messages.requests().size(), 1);
        QVERIFY2(messages.requests()[0].text.contains(message), qPrintable(messages.requests()[0].text));
        QCOMPARE(dialog.focusWidget()->objectName(), box);
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(settingsBytes(), QByteArray("<none>"));
    QVERIFY(!sql::dataSourceDefinition(QStringLiteral("pubs")));
}

void TestSettingsDialog::testConnectionReportsInPlainWords_data() {
    // A word that the test turns into connection values, since ports and paths are known only
    // while it runs. The report of the row missing is replaced there as well, as it differs by
    // engine.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("report");
    QTest::newRow("embedded default database") << "default" << "The connection works: Embedded database";
    QTest::newRow("test database") << "test" << "The connection works";
    QTest::newRow("database not there") << "missing" << "<engine's words>";
    QTest::newRow("port where nothing listens") << "closed port" << "Cannot reach the PostgreSQL server at '127.0.0.1:";
    QTest::newRow("server that does not answer") << "silent" << "did not answer within 15 seconds";
}

// Test connection reaches what the dialog shows, not what the file says, and writes nothing.
// A server that takes the connection and never answers leaves the dialog painting, disabled
// under a busy cursor, until the driver gives up.
void TestSettingsDialog::testConnectionReportsInPlainWords() {
    QFETCH(QString, target);
    QFETCH(QString, report);
    PUBS_TEST_DATABASE(db);
    sql::ConnectInfo info = db->connectInfo();
    QTcpServer silent;  // takes connections and says nothing
    if (target == QLatin1String("default")) {
        info = {QStringLiteral("SQLite"), sql::embedded::defaultDatabasePath(), QStringLiteral("pubs"),
                QStringLiteral("sa"), {}};
    } else if (target == QLatin1String("missing")) {
        if (db->engine() == TestEngine::SQLite) {
            info.location = QDir(db->homePath()).filePath(QStringLiteral("no-such.db"));
            report = QStringLiteral("no-such.db");
        } else {
            info.database = QStringLiteral("no_such_pubs");
            report = QStringLiteral("has no database 'no_such_pubs'; create it with pubs-admin create-server.");
        }
    } else if (target == QLatin1String("closed port")) {
        info = {QStringLiteral("PostgreSQL"), QStringLiteral("127.0.0.1:%1").arg(closedPort()),
                QStringLiteral("pubs"), QStringLiteral("sa"), {}};
    } else if (target == QLatin1String("silent")) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        info = {QStringLiteral("PostgreSQL"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                QStringLiteral("pubs"), QStringLiteral("sa"), {}};
    }
    const QByteArray before = settingsBytes();

    SettingsDialog dialog(session_);
    dialog.show();
    fillIn(dialog, info);
    bool busyMeanwhile = false;
    QTimer during;
    connect(&during, &QTimer::timeout, &dialog, [&] {
        busyMeanwhile = busyMeanwhile || (!dialog.isEnabled() && QGuiApplication::overrideCursor() &&
                                          QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor);
    });
    during.start(200);
    forms::MessageRecorder messages;
    QTest::mouseClick(dialog.cmdTest, Qt::LeftButton);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(report), qPrintable(messages.requests()[0].text));
    QCOMPARE(messages.requests()[0].icon,
             report.startsWith(u"The connection works") ? forms::Icon::Information : forms::Icon::Warning);
    if (target == QLatin1String("silent"))
        QVERIFY(busyMeanwhile);
    QVERIFY(dialog.isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(settingsBytes(), before);
}

// A password the server refuses is asked in the login dialog; Cancel there ends in words that
// say what to check, the right password in a working connection. It goes into no file.
void TestSettingsDialog::wrongPasswordIsAskedForAndNeverWritten() {
    PUBS_TEST_DATABASE(db);
    const QString password = QStringLiteral("Right-%1").arg(QString::fromLatin1(kSecret));
    const auto login = testing::TestLogin::create(*db, password);
    qputenv("PUBS_PASSWORD", "wrong");

    SettingsDialog dialog(session_);
    fillIn(dialog, login->connectInfo());
    QString typed;
    forms::DialogResponder logins([&](QDialog& asked) {
        auto* box = asked.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        QVERIFY(box);
        if (typed.isEmpty()) {
            asked.reject();
            return;
        }
        box->setText(typed);
        asked.accept();
    });
    forms::MessageRecorder messages;
    QTest::mouseClick(dialog.cmdTest, Qt::LeftButton);
    QCOMPARE(logins.titles().size(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const QString refused = messages.requests()[0].text;
    QVERIFY2(refused.contains(QStringLiteral("refused the login of user '%1': check the user name and password")
                                  .arg(login->user())),
             qPrintable(refused));
    QVERIFY2(!refused.contains(password) && !refused.contains(QLatin1String("wrong")), qPrintable(refused));

    // The server's test login may only connect: it is let in and then cannot read authors.
    typed = password;
    QTest::mouseClick(dialog.cmdTest, Qt::LeftButton);
    QCOMPARE(logins.titles().size(), 2);
    QVERIFY2(messages.requests()[1].text.startsWith(db->engine() == TestEngine::SQLite
                                                        ? QStringLiteral("The connection works: ")
                                                        : QStringLiteral("The connection works, but the table "
                                                                         "authors cannot be read")),
             qPrintable(messages.requests()[1].text));

    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    QDirIterator files(db->homePath(), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
    }
    QCOMPARE(settings::serverSettings().user, login->user());
}

// Without a keyring, a password given in the login dialog is not asked again for the rest of the
// launcher's run: neither at the next test nor in the next opening of the settings. It is asked
// again after a test for another user, once the server refuses it (Latchmark changed it), and
// after the launcher ended; the programs the launcher starts get it neither in their environment
// nor on their command line.
void TestSettingsDialog::aPasswordIsAskedOnceInTheLaunchersRun() {
    PUBS_TEST_DATABASE(db);
    const QString password = QStringLiteral("Once-%1").arg(QString::fromLatin1(kSecret));
    const QString changed = QStringLiteral("Again-%1").arg(QString::fromLatin1(kSecret));
    const auto login = testing::TestLogin::create(*db, password);
    qunsetenv("PUBS_PASSWORD");
    // The launcher's one program writes down what it was started with.
    const QTemporaryDir bin;
    const QString seen = QDir(bin.path()).filePath(QStringLiteral("penroll.seen"));
    {
        QFile program(QDir(bin.path()).filePath(QStringLiteral("penroll")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n{ env; echo \"arguments: $*\"; } > \"$0.part\" && mv \"$0.part\" \"$0.seen\"\n");
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }

    sql::ConnectInfo shown = login->connectInfo();  // what the settings dialog is given
    QString typed = password;                       // into the login dialog; none: Cancel
    int asked = 0;
    forms::MessageRecorder messages;
    forms::DialogResponder dialogs([&](QDialog& dialog) {
        if (auto* settings = qobject_cast<SettingsDialog*>(&dialog)) {
            fillIn(*settings, shown);
            QTest::mouseClick(settings->cmdTest, Qt::LeftButton);
            QTest::mouseClick(settings->cmdCancel, Qt::LeftButton);
            return;
        }
        ++asked;
        dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(typed);
        typed.isEmpty() ? dialog.reject() : dialog.accept();
    });
    // A test in a new opening of the launcher's settings; whether the connection worked.
    const auto test = [&](launcher::LauncherWindow& launcher) {
        QTest::mouseClick(launcher.cmdSettings, Qt::LeftButton);
        return messages.requests().value(messages.requests().size() - 1).text.startsWith(
            QStringLiteral("The connection works"));
    };

    auto window = std::make_unique<launcher::LauncherWindow>(bin.path());
    QVERIFY(test(*window));
    QVERIFY(test(*window));
    QCOMPARE(asked, 1);

    shown.user = QStringLiteral("nobody_else");
    typed.clear();
    QVERIFY(!test(*window));
    QCOMPARE(asked, 2);
    shown = login->connectInfo();
    typed = password;
    QVERIFY(test(*window));
    QCOMPARE(asked, 3);

    QCOMPARE(testing::changePassword(*sql::openDriver(login->connectInfo()), password, changed), 0);
    typed = changed;
    QVERIFY(test(*window));
    QVERIFY(test(*window));
    QCOMPARE(asked, 4);

    window->openSelected();
    QTRY_VERIFY(QFileInfo::exists(seen));
    QFile started(seen);
    QVERIFY(started.open(QIODevice::ReadOnly));
    const QByteArray environmentAndArguments = started.readAll();
    QVERIFY(environmentAndArguments.contains("\narguments: \n"));
    QVERIFY(!environmentAndArguments.contains(kSecret));

    window.reset();
    window = std::make_unique<launcher::LauncherWindow>(bin.path());
    QVERIFY(test(*window));
    QCOMPARE(asked, 5);
}

// The data source is shown as odbc.ini has it, and defined for the PostgreSQL server the
// dialog shows, without a password; an existing one is replaced only when the user agrees.
void TestSettingsDialog::showsAndDefinesTheDataSource() {
    PUBS_TEST_DATABASE(db);
    const QString odbcIni = qEnvironmentVariable("ODBCINI");
    SettingsDialog dialog(session_);
    QVERIFY2(dialog.lblDataSource->text().contains(QStringLiteral("The ODBC data source pubs is not defined")),
             qPrintable(dialog.lblDataSource->text()));
    for (const char* provider : {"SQLite", "SQLOLEDB.1"}) {
        choose(dialog, QLatin1String(provider));
        QVERIFY(!dialog.cmdDefineDataSource->isEnabled());
        QVERIFY(!dialog.cmdDefineDataSource->toolTip().isEmpty());
    }

    // On the SQLite half there is no server to reach: a server's name is enough to define it.
    const sql::ConnectInfo server = db->engine() == TestEngine::PostgreSQL
                                        ? db->connectInfo()
                                        : sql::ConnectInfo{QStringLiteral("PostgreSQL"), QStringLiteral("db.example.org:5433"),
                                                           QStringLiteral("pubs2"), QStringLiteral("ann"), {}};
    fillIn(dialog, server);
    QVERIFY(dialog.cmdDefineDataSource->isEnabled());
    forms::MessageRecorder messages(forms::Answer::No);
    QTest::mouseClick(dialog.cmdDefineDataSource, Qt::LeftButton);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(QStringLiteral("No password was written")),
             qPrintable(messages.requests()[0].text));
    const QString shown = dialog.lblDataSource->text();
    QVERIFY2(shown.startsWith(QStringLiteral("The ODBC data source pubs is defined in %1: Driver=PostgreSQL Unicode, Servername=")
                                  .arg(odbcIni)),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Database=%1, Username=%2.").arg(server.database, server.user)),
             qPrintable(shown));
    QFile written(odbcIni);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY2(!text.contains("PWD") && !text.contains("Password"), text.constData());

    // Defining it again asks first; No keeps it as it is.
    choose(dialog, QStringLiteral("PostgreSQL"));
    dialog.txtDatabase->setText(QStringLiteral("other"));
    QTest::mouseClick(dialog.cmdDefineDataSource, Qt::LeftButton);
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(messages.requests()[1].buttons, forms::Buttons::YesNo);
    QCOMPARE(dialog.lblDataSource->text(), shown);
    QCOMPARE(settings::describeDataSource(QStringLiteral("pubs")), shown);

    // The remote-data programs now reach the server through it.
    if (db->engine() == TestEngine::PostgreSQL)
        QVERIFY(settings::openDataSource(QStringLiteral("pubs")));
}

// A folder where the user's odbc.ini belongs is named, in the line about pubs and in the answer
// to Define data source, and stays as it is.
void TestSettingsDialog::saysWhenTheDataSourcesFileCannotBeRead() {
    const QString odbcIni = qEnvironmentVariable("ODBCINI");
    QVERIFY(QDir().mkdir(odbcIni));
    const QString said =
        QStringLiteral("The user's ODBC data sources file %1 cannot be read: it is a folder").arg(odbcIni);
    SettingsDialog dialog(session_);
    QVERIFY2(dialog.lblDataSource->text().contains(said), qPrintable(dialog.lblDataSource->text()));
    fillIn(dialog, {QStringLiteral("PostgreSQL"), QStringLiteral("db.example.org:5433"), QStringLiteral("pubs"),
                    QStringLiteral("ann"), {}});
    forms::MessageRecorder messages;
    QTest::mouseClick(dialog.cmdDefineDataSource, Qt::LeftButton);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(said), qPrintable(messages.requests()[0].text));
    QVERIFY(QFileInfo(odbcIni).isDir());
    QVERIFY(QDir(odbcIni).isEmpty());
}

void TestSettingsDialog::canBeUsedByKeyboardAndScreenReader() {
    SettingsDialog dialog(session_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    choose(dialog, QStringLiteral("PostgreSQL"));  // every box enabled
    QCOMPARE(forms::labelProblems(dialog, {{QStringLiteral("cboProvider"), QStringLiteral("&Provider:")},
                                           {QStringLiteral("txtFile"), QStringLiteral("Database &file:")},
                                           {QStringLiteral("txtHost"), QStringLiteral("&Host:")},
                                           {QStringLiteral("txtPort"), QStringLiteral("P&ort:")},
                                           {QStringLiteral("txtUser"), QStringLiteral("&User name:")},
                                           {QStringLiteral("txtDatabase"), QStringLiteral("Database &name:")}}),
             QStringList());
    QCOMPARE(forms::accessibilityProblems(dialog), QStringList());
    QCOMPARE(forms::clippedCaptions(dialog.findChildren<QAbstractButton*>()), QStringList());
    QCOMPARE(forms::tabOrder(dialog.cboProvider),
             (QStringList{"cboProvider", "txtFile", "cmdBrowse", "txtHost", "txtPort", "txtUser", "txtDatabase",
                          "cmdTest", "cmdDefineDataSource", "cmdOK", "cmdCancel"}));
    // Each access key is the dialog's only one of its letter.
    QStringList keys;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        const qsizetype amp = text.indexOf(u'&');
        if (amp >= 0)
            keys.append(text.mid(amp + 1, 1).toLower());
    }
    QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
}

// Dialogs, focus and the override cursor need a QApplication.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
