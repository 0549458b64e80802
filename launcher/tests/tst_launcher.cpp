#include "launcher/launcher_window.h"
#include "launcher/settings_dialog.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using pubs::launcher::LauncherWindow;

// The launcher offers the programs that are built beside it and says which database the
// suite will use.
class TestLauncher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The data source pubs is looked up in the test's own, empty odbc.ini.
    void initTestCase() { qputenv("ODBCINI", QFile::encodeName(QDir(odbc_.path()).filePath(QStringLiteral("odbc.ini")))); }
    void listsOnlyTheProgramsBuiltBesideIt();
    void showsTheConfiguredDatabaseOrWhyItIsUnusable();
    void settingsOpenByButtonOrShortcutAndOKShowsTheNewDatabase();
    void everyProgramHasItsIcon();

private:
    QTemporaryDir odbc_;
};

void TestLauncher::listsOnlyTheProgramsBuiltBesideIt() {
    QTemporaryDir bin;
    for (const char* name : {"penroll", "quillbench", "notes.txt"}) {
        QFile file(QDir(bin.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (QByteArray(name) != "notes.txt")
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    QFile::setPermissions(QDir(bin.path()).filePath(QStringLiteral("notes.txt")), QFileDevice::ReadOwner);
    LauncherWindow window(bin.path());
    QCOMPARE(window.lstPrograms->count(), 2);
    QVERIFY(window.lstPrograms->item(0)->text().startsWith(QStringLiteral("Penroll")));
    QVERIFY(window.lstPrograms->item(1)->text().startsWith(QStringLiteral("Quillbench")));
    QVERIFY(window.cmdOpen->isEnabled());

    QTemporaryDir empty;
    LauncherWindow nothing(empty.path());
    QCOMPARE(nothing.lstPrograms->count(), 0);
    QVERIFY(!nothing.cmdOpen->isEnabled());
}

void TestLauncher::showsTheConfiguredDatabaseOrWhyItIsUnusable() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    {
        LauncherWindow window(home.path());
        QVERIFY2(window.lblDatabase->text().contains(QDir(home.path()).filePath(QStringLiteral("pubs.db"))),
                 qPrintable(window.lblDatabase->text()));
    }
    QFile conf(QDir(home.path()).filePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[server]\nprovider=Nonsense\n");
    conf.close();
    LauncherWindow window(home.path());
    QVERIFY2(window.lblDatabase->text().contains(QStringLiteral("unknown provider")),
             qPrintable(window.lblDatabase->text()));
}

void TestLauncher::settingsOpenByButtonOrShortcutAndOKShowsTheNewDatabase() {
    QTemporaryDir home;
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    LauncherWindow window(home.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(pubs::forms::accessibilityProblems(window), QStringList());
    QVERIFY2(window.lblDataSource->text().contains(QStringLiteral("pubs is not defined")),
             qPrintable(window.lblDataSource->text()));

    QString host = QStringLiteral("db.example.org");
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

    host.clear();  // Cancel
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(settings.titles().size(), 2);
    QVERIFY(window.lblDatabase->text().contains(QStringLiteral("PostgreSQL server db.example.org")));
    qunsetenv("PUBS_SUITE_HOME");
}

void TestLauncher::everyProgramHasItsIcon() {
    QVERIFY(!pubs::forms::programIcon(QStringLiteral("pubs-suite")).isNull());
    for (const LauncherWindow::Program& program : LauncherWindow::suitePrograms())
        QVERIFY2(!pubs::forms::programIcon(program.executable).isNull(), qPrintable(program.executable));
    QVERIFY(pubs::forms::programIcon(QStringLiteral("no-such-program")).isNull());
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
