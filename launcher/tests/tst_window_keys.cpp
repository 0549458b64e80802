#include "author_client/frm_details.h"
#include "author_client/frm_main.h"
#include "author_editor/frm_authors.h"
#include "author_list/frm_authors.h"
#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "code_combo_demo/frm_test_bound_combo.h"
#include "funds_transfer/frm_main.h"
#include "launcher/launcher_window.h"
#include "launcher/settings_dialog.h"
#include "password_change/f_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/url_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/testing/test_database.h"
#include "procedure_clients/tithelist/frm_main.h"
#include "procedure_clients/treeroll/frm_main.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/inkbind/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace pubs;

namespace {

using MakeWindow = std::function<std::unique_ptr<QWidget>()>;
// Opens a modal dialog over the window, as the user opens it, and returns once it is closed.
using OpenDialog = std::function<void(QWidget&)>;

template <class Window, class... Arguments>
MakeWindow loaded(Arguments... arguments) {
    return [=] {
        auto window = std::make_unique<Window>(arguments...);
        window->load();
        return std::unique_ptr<QWidget>(std::move(window));
    };
}

template <class Window, class... Arguments>
MakeWindow made(Arguments... arguments) {
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<Window>(arguments...)); };
}

// Makes `window` the one the keys go to, as the user's keys do. (A dialog counts as active
// with its owner still active, so qWaitForWindowActive would not wait for it.)
bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// The page F1 opened, by its file name; empty when none or more than one opened.
QString openedPage(const forms::UrlRecorder& urls) {
    return urls.urls().size() == 1 ? QFileInfo(urls.urls()[0].toLocalFile()).fileName() : QString();
}

}  // namespace

Q_DECLARE_METATYPE(MakeWindow)
Q_DECLARE_METATYPE(OpenDialog)

// Every window of the suite, made as its program makes it, takes the desktop's keys: F1 opens
// the program's help page, Ctrl+W closes the window, Ctrl+Q ends a program with a menu bar, and
// Escape cancels a dialog. The pages are those the build writes beside the programs.
class TestWindowKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindowsOpenTheirPageAndClose_data();
    void mainWindowsOpenTheirPageAndClose();
    void dialogsOpenTheirPageAndCancel_data();
    void dialogsOpenTheirPageAndCancel();

private:
    QTemporaryDir programFolder_;  // Codepickdemo's, with its own copy of the sample file
};

void TestWindowKeys::initTestCase() {
    QVERIFY(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CodeValues.mdb")),
                        programFolder_.filePath(QStringLiteral("CodeValues.mdb"))));
}

void TestWindowKeys::mainWindowsOpenTheirPageAndClose_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QKeySequence>("close");
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    const QKeySequence ctrlQ(Qt::CTRL | Qt::Key_Q);
    const QString folder = programFolder_.path();
    const auto codepickdemo = [folder]() -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<code_combo_demo::frmTestBoundCombo>(folder);
        window->Form_Load();
        return window;
    };
    const QString inkhouse = QStringLiteral("SELECT StateCode FROM States ORDER BY StateCode");
    const QString inkhall = QStringLiteral("spStates");
    QTest::newRow("Penroll") << "Penroll" << loaded<author_list::frmAuthors>() << "penroll.html" << ctrlW;
    QTest::newRow("Quillbench") << "Quillbench" << loaded<author_editor::frmAuthors>() << "quillbench.html" << ctrlW;
    QTest::newRow("Deskfront") << "Deskfront" << loaded<author_client::frmMain>() << "deskfront.html" << ctrlW;
    QTest::newRow("Sheafsend") << "Sheafsend" << loaded<batch_update::frmMain>() << "sheafsend.html" << ctrlW;
    QTest::newRow("Transaction") << "Transaction" << loaded<funds_transfer::frmMain>() << "transaction.html" << ctrlW;
    QTest::newRow("Treeroll") << "Treeroll" << loaded<treeroll::frmMain>() << "treeroll.html" << ctrlW;
    QTest::newRow("Tithelist") << "Tithelist" << loaded<tithelist::frmMain>() << "tithelist.html" << ctrlW;
    QTest::newRow("Inkhouse, Ctrl+W") << "Inkhouse" << loaded<publisher_browsers::FMain>(inkhouse) << "inkhouse.html" << ctrlW;
    QTest::newRow("Inkhouse, Ctrl+Q") << "Inkhouse" << loaded<publisher_browsers::FMain>(inkhouse) << "inkhouse.html" << ctrlQ;
    QTest::newRow("Inkhall, Ctrl+Q") << "Inkhall" << loaded<publisher_browsers::FMain>(inkhall) << "inkhall.html" << ctrlQ;
    QTest::newRow("Inkbind, Ctrl+W") << "Inkbind" << made<publisher_browsers::inkbind::FMain>() << "inkbind.html" << ctrlW;
    QTest::newRow("Inkbind, Ctrl+Q") << "Inkbind" << made<publisher_browsers::inkbind::FMain>() << "inkbind.html" << ctrlQ;
    QTest::newRow("Latchmark") << "Latchmark" << made<password_change::FMain>(QString()) << "latchmark.html" << ctrlW;
    QTest::newRow("Latchword") << "Latchword" << made<password_change::FMain>(QString()) << "latchword.html" << ctrlW;
    QTest::newRow("Codepickdemo") << "Codepickdemo" << MakeWindow(codepickdemo) << "codepickdemo.html" << ctrlW;
    QTest::newRow("the launcher") << "Pubs Suite" << made<launcher::LauncherWindow>(QCoreApplication::applicationDirPath())
                                  << "launcher.html" << ctrlW;
}

void TestWindowKeys::mainWindowsOpenTheirPageAndClose() {
    QFETCH(QString, program);
    QFETCH(MakeWindow, make);
    QFETCH(QString, page);
    QFETCH(QKeySequence, close);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), program);
    forms::setHelpPage({});  // as at a program's start: the launcher names its own
    forms::MessageRecorder messages;
    const std::unique_ptr<QWidget> window = make();
    window->show();
    QVERIFY(activate(*window));

    forms::UrlRecorder urls;
    QTest::keyClick(window.get(), Qt::Key_F1);
    QCOMPARE(openedPage(urls), page);
    QVERIFY(QFileInfo(urls.urls()[0].toLocalFile()).isFile());
    QVERIFY(window->isVisible());

    QTest::keySequence(window.get(), close);
    QVERIFY(!window->isVisible());
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    if (auto* exit = window->findChild<QAction*>(QStringLiteral("mnuFileExit")))
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));  // shown in the File menu
}

void TestWindowKeys::dialogsOpenTheirPageAndCancel_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<OpenDialog>("open");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QKeySequence>("close");
    const OpenDialog deskfrontNew = [](QWidget& w) { forms::click(static_cast<author_client::frmMain&>(w).cmdNew); };
    const OpenDialog sheafsendEdit = [](QWidget& w) {
        forms::doubleClickItem(*static_cast<batch_update::frmMain&>(w).penroll, 0);
    };
    const OpenDialog settings = [](QWidget& w) { forms::click(static_cast<launcher::LauncherWindow&>(w).cmdSettings); };
    const OpenDialog login = [](QWidget& w) {
        forms::LoginDialog dialog({QStringLiteral("db.example.org"), QStringLiteral("ann"), {}, false, {}}, &w);
        forms::execModal(&dialog);
    };
    const MakeWindow launcherWindow = made<launcher::LauncherWindow>(QCoreApplication::applicationDirPath());
    for (const auto& [key, name] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_W), "Ctrl+W"},
                                    std::pair{QKeySequence(Qt::Key_Escape), "Escape"}}) {
        QTest::addRow("Deskfront's details, %s", name)
            << "Deskfront" << loaded<author_client::frmMain>() << deskfrontNew << "deskfront.html" << key;
        QTest::addRow("Sheafsend's details, %s", name)
            << "Sheafsend" << loaded<batch_update::frmMain>() << sheafsendEdit << "sheafsend.html" << key;
        QTest::addRow("the launcher's settings, %s", name)
            << "Pubs Suite" << launcherWindow << settings << "launcher.html" << key;
        QTest::addRow("a login, %s", name) << "Treeroll" << loaded<treeroll::frmMain>() << login << "treeroll.html" << key;
    }
}

// The dialog closes as Cancel closes it: nothing is confirmed.
void TestWindowKeys::dialogsOpenTheirPageAndCancel() {
    QFETCH(QString, program);
    QFETCH(MakeWindow, make);
    QFETCH(OpenDialog, open);
    QFETCH(QString, page);
    QFETCH(QKeySequence, close);
    PUBS_TEST_DATABASE(db);
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), program);
    forms::setHelpPage({});
    forms::MessageRecorder messages;
    const std::unique_ptr<QWidget> window = make();
    window->show();
    QVERIFY(activate(*window));

    forms::UrlRecorder urls;
    bool closedByKey = false;
    int result = -1;
    forms::DialogResponder dialogs([&](QDialog& dialog) {
        QVERIFY(activate(dialog));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QVERIFY(dialog.isVisible());
        QTest::keySequence(&dialog, close);
        closedByKey = !dialog.isVisible();
        result = dialog.result();
    });
    open(*window);
    QCOMPARE(dialogs.titles().size(), 1);
    QCOMPARE(openedPage(urls), page);
    QVERIFY(closedByKey);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(window->isVisible());
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    if (auto* details = window->findChild<author_client::frmDetails*>())
        QVERIFY(!details->OK);
}

QTEST_MAIN(TestWindowKeys)
#include "tst_window_keys.moc"
