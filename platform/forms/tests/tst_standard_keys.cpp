/*
 * Sends key events to small windows to check what addStandardKeys and pressOnKey tie to them, and
 * checks the key lists from standardShortcuts directly. A window is shown through showActive
 * first, because Qt delivers shortcuts to the active window. In the help test a UrlRecorder and a
 * MessageRecorder catch what F1 would open or say. The help page chosen by setHelpPage outlasts
 * the test that set it, so cleanup clears it afterwards.
 */
#include "platform/forms/standard_keys.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/url_recorder.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace pubs;

// The keys every window takes and the help page F1 opens, on windows of the test's own; the
// suite's windows are driven by tst_window_keys.
class TestStandardKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void theUsualKeyComesFirst_data();
    void theUsualKeyComesFirst();
    void helpOpensTheProgramsPageOrSaysWhyNot_data();
    void helpOpensTheProgramsPageOrSaysWhyNot();
    void ctrlWClosesAndCtrlQQuits();
    void aKeyPressesItsButtonOnlyFromItsWidgetAndWhenEnabled();
};

namespace {

// False when the window does not become active in time. Callers check it, since a key sent to an
// inactive window might trigger no shortcut.
bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

// Qt Test runs this after each data row as well as each test function, so a page such as launcher
// does not carry over into the next row.
void TestStandardKeys::cleanup() {
    forms::setHelpPage({});
}

void TestStandardKeys::theUsualKeyComesFirst_data() {
    QTest::addColumn<QKeySequence::StandardKey>("standard");
    QTest::addColumn<QKeySequence>("usual");
    // Quit has no key on some desktops (and on the offscreen platform); Close has two.
    QTest::newRow("quit") << QKeySequence::Quit << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("close") << QKeySequence::Close << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("help") << QKeySequence::HelpContents << QKeySequence(Qt::Key_F1);
    QTest::newRow("preferences") << QKeySequence::Preferences << QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

// The key the users know is the one a menu shows; the desktop's others work too, none twice.
void TestStandardKeys::theUsualKeyComesFirst() {
    QFETCH(QKeySequence::StandardKey, standard);
    QFETCH(QKeySequence, usual);
    // Where the desktop closes with Ctrl+F4 and Ctrl+W, in that order, the list has to start with
    // Ctrl+W and hold Ctrl+F4 after it, each once.
    const QList<QKeySequence> keys = forms::standardShortcuts(standard, usual);
    QCOMPARE(keys.value(0), usual);
    // Runs no round where the desktop has no binding; the list must then still start with the
    // usual key.
    for (const QKeySequence& key : QKeySequence::keyBindings(standard))
        QCOMPARE(keys.count(key), 1);
}

void TestStandardKeys::helpOpensTheProgramsPageOrSaysWhyNot_data() {
    QTest::addColumn<QString>("page");     // set by the program; none: from its name
    QTest::addColumn<bool>("browser");     // the desktop has one
    QTest::addColumn<QString>("opened");   // the page's file name, or none
    QTest::addColumn<QString>("message");  // what the user is told, or nothing
    QTest::newRow("named after the program") << "" << true << "inkhouse.html" << "";
    QTest::newRow("named by the program") << "launcher" << true << "launcher.html" << "";
    QTest::newRow("not installed") << "no-such-program" << true << ""
                                   << "The help page of Inkhouse is not there: ";
    // The failed attempt is recorded too, so this row expects both a page and a message.
    QTest::newRow("no browser") << "" << false << "inkhouse.html"
                                << "could not be opened: the desktop has no browser for it.";
}

// F1 in any window opens the page; the build tree has the pages beside its programs, as an
// install has.
void TestStandardKeys::helpOpensTheProgramsPageOrSaysWhyNot() {
    QFETCH(QString, page);
    QFETCH(bool, browser);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    // With no page set, the file name is this name in lower case, inkhouse.html, and the message
    // about a missing page quotes it as written.
    QCoreApplication::setApplicationName(QStringLiteral("Inkhouse"));
    forms::setHelpPage(page);
    QWidget window;
    auto* box = new QLineEdit(&window);
    forms::addStandardKeys(&window);
    QVERIFY(showActive(window));
    box->setFocus();

    // Both recorders stand before the key is pressed, or F1 could reach a real browser or a modal
    // box that waits for the user.
    forms::MessageRecorder messages;
    forms::UrlRecorder urls(browser ? forms::UrlRecorder::Outcome::Opens : forms::UrlRecorder::Outcome::Fails);
    QTest::keyClick(box, Qt::Key_F1);
    QCOMPARE(urls.urls().size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty()) {
        const QString file = urls.urls()[0].toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), opened);
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QCOMPARE(file, forms::helpPagePath());
    }
    QCOMPARE(messages.requests().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QVERIFY2(messages.requests()[0].text.contains(message), qPrintable(messages.requests()[0].text));
        QCOMPARE(messages.requests()[0].icon, forms::Icon::Warning);
    }
}

void TestStandardKeys::ctrlWClosesAndCtrlQQuits() {
    QWidget window;
    auto* box = new QLineEdit(&window);
    forms::addStandardKeys(&window);
    QVERIFY(showActive(window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window.isVisible());

    QDialog dialog;
    forms::addStandardKeys(&dialog);
    QVERIFY(showActive(dialog));
    QTest::keyClick(&dialog, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    QWidget withMenu;
    auto* exit = new QAction(QStringLiteral("E&xit"), &withMenu);
    withMenu.addAction(exit);
    // The window's own Exit action is handed over and gets Ctrl+Q as its shortcut, so the key runs
    // whatever the action is connected to.
    forms::addStandardKeys(&withMenu, {.quit = exit});
    int quits = 0;
    connect(exit, &QAction::triggered, this, [&] { ++quits; });
    QVERIFY(showActive(withMenu));
    QTest::keyClick(&withMenu, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quits, 1);
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TestStandardKeys::aKeyPressesItsButtonOnlyFromItsWidgetAndWhenEnabled() {
    QWidget window;
    auto* list = new QListWidget(&window);
    auto* box = new QLineEdit(QStringLiteral("text"), &window);
    auto* button = new QPushButton(QStringLiteral("Delete"), &window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* widget : {static_cast<QWidget*>(list), static_cast<QWidget*>(box), static_cast<QWidget*>(button)})
        layout->addWidget(widget);
    forms::pressOnKey(list, QKeySequence::Delete, button);
    int pressed = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++pressed; });
    QVERIFY(showActive(window));

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(pressed, 1);
    box->setFocus();
    // With the cursor at 0, Delete takes the first letter of "text" and leaves "ext", while the
    // count stays at 1.
    box->setCursorPosition(0);
    QTest::keyClick(box, Qt::Key_Delete);  // the box's own
    QCOMPARE(pressed, 1);
    QCOMPARE(box->text(), QStringLiteral("ext"));
    button->setEnabled(false);
    // Focus goes back to the list, so that the disabled button is the only difference from the
    // first press.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(pressed, 1);
}

QTEST_MAIN(TestStandardKeys)
#include "tst_standard_keys.moc"
