/*
 * Clicks and types its way through a small window to check the tool bar's buttonClick signal and
 * the menus built by addMenu. Both tests show and activate the window before any shortcut is sent,
 * because Qt delivers shortcuts only in the active window, and both give a line edit the focus to
 * see that the box does not keep the keys for itself.
 */
#include "platform/forms/menus.h"
#include "platform/forms/tool_bar.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace pubs;

// The tool bar raises one event with the clicked button's key; menus come from a table with
// their names, access keys and shortcuts, and the shortcuts work from the window's boxes.
class TestToolBarAndMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttonsRaiseTheirKeys();
    void menusFromTheirTable();
};

void TestToolBarAndMenus::buttonsRaiseTheirKeys() {
    QWidget window;
    auto* tb = new forms::ToolBar(&window);
    for (const char* caption : {"First", "Previous", "Next", "Last"})
        tb->addButton(QLatin1String(caption), QLatin1String(caption));
    // Here key and caption differ, unlike the four buttons above, so the checks below can tell
    // which of them is used.
    QAction* keyed = tb->addButton(QStringLiteral("k"), QStringLiteral("Caption"));
    keyed->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    auto* box = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tb);
    layout->addWidget(box);
    QStringList keys;
    connect(tb, &forms::ToolBar::buttonClick, this, [&](const QString& key) { keys.append(key); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Clicked in another order than they were added, so the recorded keys must follow the clicks.
    for (const char* key : {"Last", "First", "Next", "Previous"})
        QTest::mouseClick(tb->button(QLatin1String(key)), Qt::LeftButton);
    box->setFocus();
    // The shortcut raises the same signal as a click, which puts "k" last in the list.
    QTest::keyClick(box, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(keys, QStringList({"Last", "First", "Next", "Previous", "k"}));
    QCOMPARE(tb->button(QStringLiteral("k"))->text(), QStringLiteral("Caption"));
    QCOMPARE(tb->button(QStringLiteral("k"))->accessibleName(), QStringLiteral("Caption"));
    // Buttons are found by key alone; a caption gives null.
    QVERIFY(!tb->button(QStringLiteral("Caption")));
}

void TestToolBarAndMenus::menusFromTheirTable() {
    QMainWindow window;
    auto* box = new QLineEdit(&window);
    window.setCentralWidget(box);
    QAction* save = nullptr;
    QAction* exit = nullptr;
    // addMenu writes each new action through the pointer in its row; nullptr means the caller does
    // not need it. A text of "-" makes a separator, which still gets its name and counts among the
    // three items.
    QMenu* data = forms::addMenu(window.menuBar(), "mnuData", QStringLiteral("&Data"),
                                 {{&save, "mnuDataSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)},
                                  {nullptr, "mnuDataBar0", QStringLiteral("-")},
                                  {&exit, "mnuFileExit", QStringLiteral("E&xit")}});
    QCOMPARE(data->objectName(), QStringLiteral("mnuData"));
    QCOMPARE(data->title(), QStringLiteral("&Data"));
    const QList<QAction*> items = data->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], save);
    QCOMPARE(save->objectName(), QStringLiteral("mnuDataSave"));
    QCOMPARE(save->text(), QStringLiteral("&Save"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[1]->objectName(), QStringLiteral("mnuDataBar0"));
    QVERIFY(exit->shortcut().isEmpty());

    int saved = 0;
    connect(save, &QAction::triggered, this, [&] { ++saved; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saved, 1);
    // The key ran the action once and typed nothing into the box.
    QCOMPARE(box->text(), QString());
}

QTEST_MAIN(TestToolBarAndMenus)
#include "tst_tool_bar_and_menus.moc"
