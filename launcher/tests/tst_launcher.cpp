/*
 * Builds real launcher windows over temporary folders and checks what they show: the program list,
 * the lines about the database and the data source, the row texts and the icons. A window takes
 * its program folder as an argument but finds its settings through the environment, so a test that
 * depends on settings points PUBS_SUITE_HOME at a fresh folder before it makes the window. ODBCINI
 * is set once for the whole run, so the tests share one odbc.ini, and a test that writes it also
 * removes it. Dialogs are answered by a responder installed before the click or key that opens
 * them.
 */
#include "launcher/launcher_window.h"
#include "launcher/settings_dialog.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/sql/embedded/embedded_database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

using pubs::launcher::LauncherWindow;

// The launcher offers the programs that are built beside it and says which database the
// suite will use.
class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsOnlyTheProgramsBuiltBesideIt();
    void showsTheConfiguredDatabaseOrWhyItIsUnusable();
    void saysWhenTheDatabaseFileIsMissing_data();
    void saysWhenTheDatabaseFileIsMissing();
    void settingsOpenByButtonOrShortcutAndOKShowsTheNewDatabase();
    void aDataSourceDefinedInSettingsShowsAfterCancel();
    void everyProgramHasItsIcon();
    void saysWhatEachProgramIsFor_data();
    void saysWhatEachProgramIsFor();
    void showsEveryProgramWithoutScrolling_data();
    void showsEveryProgramWithoutScrolling();

private:
    // A program folder holding every program of the suite (empty files that may be run).
    static void makeEveryProgram(const QTemporaryDir& bin);

    // Lives as long as the test object, because ODBCINI names a file inside it for the whole run.
    // The folder starts empty, and pubs counts as undefined until a test puts an odbc.ini there.
    QTemporaryDir odbc_;
};

void TestLauncher::initTestCase() {
    // The data source pubs is looked up in the test's own, empty odbc.ini, and a window made
    // without PUBS_SUITE_HOME reads the settings of a test, not the user's.
    qputenv("ODBCINI", QFile::encodeName(QDir(odbc_.path()).filePath(QStringLiteral("odbc.ini"))));
    QStandardPaths::setTestModeEnabled(true);
}

// Two of the three files carry names of suite programs and may be run by their owner; notes.txt is
// the odd one out. The expected count of 2 therefore means that the folder's other content stays
// out of the list.
void TestLauncher::listsOnlyTheProgramsBuiltBesideIt() {
    QTemporaryDir bin;
    for (const char* name : {"penroll", "quillbench", "notes.txt"}) {
        QFile file(QDir(bin.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (QByteArray(name) != "notes.txt")
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    // Replaces the permissions as a whole instead of adding to them, so no execute bit is left
    // whatever the file was created with.
    QFile::setPermissions(QDir(bin.path()).filePath(QStringLiteral("notes.txt")), QFileDevice::ReadOwner);
    LauncherWindow window(bin.path());
    QCOMPARE(window.lstPrograms->count(), 2);
    QVERIFY(window.lstPrograms->item(0)->text().startsWith(QStringLiteral("Penroll")));
    QVERIFY(window.lstPrograms->item(1)->text().startsWith(QStringLiteral("Quillbench")));
    QVERIFY(window.cmdOpen->isEnabled());

    // The counterpart of the checks above: with no row to select there is nothing to open, so the
    // button has to be disabled.
    QTemporaryDir empty;
    LauncherWindow nothing(empty.path());
    QCOMPARE(nothing.lstPrograms->count(), 0);
    QVERIFY(!nothing.cmdOpen->isEnabled());
}

void TestLauncher::showsTheConfiguredDatabaseOrWhyItIsUnusable() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    {
        // With no settings file in the folder, the line must name the default file, pubs.db in the
        // suite's folder. The block ends this window before the file is written, and the second
        // window starts from the new settings.
        LauncherWindow window(home.path());
        QVERIFY2(window.lblDatabase->text().contains(QDir(home.path()).filePath(QStringLiteral("pubs.db"))),
                 qPrintable(window.lblDatabase->text()));
    }
    QFile conf(QDir(home.path()).filePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[server]\nprovider=Nonsense\n");
    // The file object lives until the end of the function, so the text has to be flushed here for
    // the window built next to read it.
    conf.close();
    LauncherWindow window(home.path());
    QVERIFY2(window.lblDatabase->text().contains(QStringLiteral("unknown provider")),
             qPrintable(window.lblDatabase->text()));
}

void TestLauncher::saysWhenTheDatabaseFileIsMissing_data() {
    QTest::addColumn<QString>("file");  // in the suite's folder; none for the default
    QTest::addColumn<bool>("made");
    QTest::addColumn<bool>("missing");
    // The file is absent here too, yet no warning is expected, because the default database is
    // made when first used.
    QTest::newRow("the default, made on first use") << "" << false << false;
    QTest::newRow("an existing file") << "made.db" << true << false;
    QTest::newRow("a file that does not exist") << "none.db" << false << true;
    QTest::newRow("in a folder that does not exist") << "nowhere/pubs.db" << false << true;
}

// The line says so, to a screen reader too, before a program fails on the file.
void TestLauncher::saysWhenTheDatabaseFileIsMissing() {
    QFETCH(QString, file);
    QFETCH(bool, made);
    QFETCH(bool, missing);
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    // An empty name writes no settings at all, which leaves the window with its default database.
    if (!file.isEmpty()) {
        const QString path = QDir(home.path()).filePath(file);
        if (made)
            pubs::sql::embedded::createDatabase(path, pubs::sql::embedded::Contents::Schema);
        // QSettings writes its changes out at the latest when it is destroyed. Keeping it inside
        // this block puts the file on disk before the window is built.
        QSettings conf(QDir(home.path()).filePath(QStringLiteral("pubs-suite.conf")), QSettings::IniFormat);
        conf.setValue(QStringLiteral("server/provider"), QStringLiteral("SQLite"));
        conf.setValue(QStringLiteral("server/location"), path);
    }
    LauncherWindow window(home.path());
    const QString line = window.lblDatabase->text();
    QVERIFY2(line.startsWith(QStringLiteral("Database: Embedded database ")), qPrintable(line));
    // Compares two truth values, so the row fails both when the suffix is lacking for a missing
    // file and when it appears for a file that is there or will be made.
    QVERIFY2(line.endsWith(QStringLiteral(" (not found)")) == missing, qPrintable(line));
    QCOMPARE(window.lblDatabase->accessibleName(), line);
}

void TestLauncher::settingsOpenByButtonOrShortcutAndOKShowsTheNewDatabase() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    LauncherWindow window(home.path());
    window.show();
    // The shortcut pressed further down belongs to the window, and Qt delivers such shortcuts only
    // while their window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(pubs::forms::accessibilityProblems(window), QStringList());
    // Holds only while the shared odbc.ini does not define pubs, which is why tests that define it
    // clean up after themselves.
    QVERIFY2(window.lblDataSource->text().contains(QStringLiteral("pubs is not defined")),
             qPrintable(window.lblDataSource->text()));

    QString host = QStringLiteral("db.example.org");
    // Answers both openings of the dialog. It captures host by reference, so the text set before
    // each opening decides what is typed and which button is pressed: a host name ends in OK, an
    // empty one in Cancel.
    pubs::forms::DialogResponder settings([&](QDialog& dialog) {
        auto* shown = qobject_cast<pubs::launcher::SettingsDialog*>(&dialog);
        QVERIFY(shown);
        shown->cboProvider->setCurrentIndex(shown->cboProvider->findData(QStringLiteral("PostgreSQL")));
        shown->txtHost->setText(host);
        QTest::mouseClick(host.isEmpty() ? shown->cmdCancel : shown->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(window.cmdSettings, Qt::LeftButton);
    QCOMPARE(settings.titles().size(), 1);
    QVERIFY2(window.lblDatabase->text().contains(QStringLiteral("PostgreSQL server db.example.org")),
             qPrintable(window.lblDatabase->text()));
    QCOMPARE(window.lblDatabase->accessibleName(), window.lblDatabase->text());

    // The second opening types an empty host and cancels, so the line must still name
    // db.example.org. The titles then count 2, which shows that the shortcut opened the dialog
    // once more.
    host.clear();  // Cancel
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(settings.titles().size(), 2);
    QVERIFY(window.lblDatabase->text().contains(QStringLiteral("PostgreSQL server db.example.org")));
    qunsetenv("PUBS_SUITE_HOME");
}

// Defining a data source takes effect at once and is not undone by Cancel, unlike the other
// fields. The window therefore has to refresh its data source line after a cancelled dialog too,
// while its database line stays as it was.
void TestLauncher::aDataSourceDefinedInSettingsShowsAfterCancel() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    LauncherWindow window(home.path());
    const QString database = window.lblDatabase->text();
    pubs::forms::MessageRecorder messages;
    pubs::forms::DialogResponder settings([&](QDialog& dialog) {
        auto* shown = qobject_cast<pubs::launcher::SettingsDialog*>(&dialog);
        QVERIFY(shown);
        shown->cboProvider->setCurrentIndex(shown->cboProvider->findData(QStringLiteral("PostgreSQL")));
        shown->txtHost->setText(QStringLiteral("db.example.org"));
        QTest::mouseClick(shown->cmdDefineDataSource, Qt::LeftButton);
        QTest::mouseClick(shown->cmdCancel, Qt::LeftButton);
    });
    QTest::mouseClick(window.cmdSettings, Qt::LeftButton);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(window.lblDataSource->text().contains(QStringLiteral("pubs is defined")),
             qPrintable(window.lblDataSource->text()));
    QCOMPARE(window.lblDataSource->accessibleName(), window.lblDataSource->text());
    QCOMPARE(window.lblDatabase->text(), database);  // the settings themselves were not written
    // Later tests expect pubs to be undefined unless they define it themselves, for example the
    // rows of saysWhatEachProgramIsFor without a data source.
    QFile::remove(QDir(odbc_.path()).filePath(QStringLiteral("odbc.ini")));
    qunsetenv("PUBS_SUITE_HOME");
}

void TestLauncher::everyProgramHasItsIcon() {
    QVERIFY(!pubs::forms::programIcon(QStringLiteral("pubs-suite")).isNull());
    for (const LauncherWindow::Program& program : LauncherWindow::suitePrograms())
        QVERIFY2(!pubs::forms::programIcon(program.executable).isNull(), qPrintable(program.executable));
    // An unknown name must give a null icon; otherwise the checks above would pass for a program
    // without one.
    QVERIFY(pubs::forms::programIcon(QStringLiteral("no-such-program")).isNull());
}

// The files need no content because these tests never start them; the name and the owner's execute
// bit are enough to be listed. A failing QVERIFY returns from this helper only, and the calling
// test goes on.
void TestLauncher::makeEveryProgram(const QTemporaryDir& bin) {
    for (const LauncherWindow::Program& program : LauncherWindow::suitePrograms()) {
        QFile file(QDir(bin.path()).filePath(program.executable));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
}

void TestLauncher::saysWhatEachProgramIsFor_data() {
    QTest::addColumn<QByteArray>("settings");  // pubs-suite.conf; none when empty
    QTest::addColumn<bool>("dataSource");      // odbc.ini defines pubs
    QTest::addColumn<QString>("login");        // whose password Latchmark changes, when said
    // The login is empty in the rows where no extra sentence is expected. Without settings the
    // embedded database is used with the login sa; a server, a data source pubs or unreadable
    // settings each take the sentence away.
    QTest::newRow("the embedded database") << QByteArray() << false << "sa";
    QTest::newRow("the embedded database as another user") << QByteArray("[server]\nuser=ann\n") << false << "ann";
    QTest::newRow("a server") << QByteArray("[server]\nprovider=PostgreSQL\nlocation=db.example.org\n") << false << "";
    QTest::newRow("a data source pubs") << QByteArray() << true << "";
    QTest::newRow("settings that cannot be read") << QByteArray("[server]\nprovider=Nonsense\n") << false << "";
}

// The twins are told apart, and the programs that change a password say that it is the embedded
// database's login whose password they change, when the remote-data programs use that database.
void TestLauncher::saysWhatEachProgramIsFor() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, dataSource);
    QFETCH(QString, login);
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    if (!settings.isEmpty()) {
        QFile conf(QDir(home.path()).filePath(QStringLiteral("pubs-suite.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(settings);
    }
    QFile odbcini(QDir(odbc_.path()).filePath(QStringLiteral("odbc.ini")));
    if (dataSource) {
        QVERIFY(odbcini.open(QIODevice::WriteOnly));
        odbcini.write("[pubs]\nDriver=PostgreSQL Unicode\nServername=db.example.org\n");
        // The object is kept for the removal at the end, so it must be closed here for its text to
        // reach the window.
        odbcini.close();
    }
    QTemporaryDir bin;
    makeEveryProgram(bin);
    LauncherWindow window(bin.path());
    QStringList texts;
    for (int row = 0; row < window.lstPrograms->count(); ++row)
        texts.append(window.lstPrograms->item(row)->text());
    // For ann the expected addition is a second line ending in "its login ann is changed."; for an
    // empty login it is nothing, so the description must stand alone.
    const QString embedded = login.isEmpty() ? QString()
                                             : QStringLiteral("\nThe embedded database is in use: the password of "
                                                              "its login %1 is changed.").arg(login);
    // Rows count from 0 in list order, so a program added or moved ahead of these shifts the
    // numbers 7, 8, 10 and 11. A list that is too short gives an empty string here and fails the
    // comparison instead of reading past the end.
    QCOMPARE(texts.value(7), QStringLiteral("Inkhouse — browse and edit publishers (state codes by a query)"));
    QCOMPARE(texts.value(8), QStringLiteral("Inkhall — browse and edit publishers (state codes from a stored procedure)"));
    QCOMPARE(texts.value(10), QStringLiteral("Latchmark — change your login's password") + embedded);
    QCOMPARE(texts.value(11),
             QStringLiteral("Latchword — change your login's password through the procedure's full name") + embedded);
    // A set drops duplicates, so the sizes agree only when no two rows have the same text.
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
    odbcini.remove();
    qunsetenv("PUBS_SUITE_HOME");
}

void TestLauncher::showsEveryProgramWithoutScrolling_data() {
    QTest::addColumn<qreal>("fontScale");
    QTest::newRow("the desktop's font") << 1.0;
    QTest::newRow("a font half as large again") << 1.5;
}

// At the size it opens with, the list shows every program whole: no scroll bar, no text cut.
void TestLauncher::showsEveryProgramWithoutScrolling() {
    QFETCH(qreal, fontScale);
    // The empty folder means the embedded database is in use, so the rows of the password programs
    // carry their second line and are measured with it.
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    const QFont desktopFont = QApplication::font();
    QFont font = desktopFont;
    font.setPointSizeF(font.pointSizeF() * fontScale);
    // Must come before the window is built, so that the size it opens with is worked out from this
    // font. A desktop font of 10 points becomes 15 in the second row.
    QApplication::setFont(font);
    // Restores the font even when a failing check returns early. It is declared before the window,
    // so the window is destroyed first and never sees the change back.
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
    QTemporaryDir bin;
    makeEveryProgram(bin);
    LauncherWindow window(bin.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListWidget* list = window.lstPrograms;
    // Makes sure that the geometry checks below cover the whole suite and do not pass on a shorter
    // list.
    QCOMPARE(list->count(), LauncherWindow::suitePrograms().size());
    QVERIFY(!list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    for (int row = 0; row < list->count(); ++row) {
        const QRect shown = list->visualItemRect(list->item(row));
        QVERIFY2(list->viewport()->rect().contains(shown), qPrintable(list->item(row)->text()));
        // The icon takes part of the row, so the text has only the rest: in a row 400 pixels wide
        // with a 32 pixel icon, at most 368. Text of two lines is measured by its wider line.
        QVERIFY2(list->fontMetrics().boundingRect(shown, Qt::AlignLeft, list->item(row)->text()).width() <=
                     shown.width() - list->iconSize().width(),
                 qPrintable(list->item(row)->text()));
    }
    // expandedTo takes the larger value in each direction, so the result equals the screen's size
    // only if the window, frame included, exceeds it in neither. On 1920 by 1040, a frame of 900
    // by 1100 gives 1920 by 1100 and fails.
    QVERIFY(window.screen()->availableGeometry().size().expandedTo(window.frameSize()) ==
            window.screen()->availableGeometry().size());
    qunsetenv("PUBS_SUITE_HOME");
}

// Supplies main with the application object the widgets need. The class is declared in a source
// file, so its generated moc code has to be included after it.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
