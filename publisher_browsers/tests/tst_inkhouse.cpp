/*
 * Drives the publisher window FMain with key presses, mouse clicks and menu triggers, and checks
 * the outcome in three places: the texts in the boxes, the window's edit state, and the rows read
 * back from the database through the test's own handle. A test that needs data prepares a
 * database, points the window at it and then lets start() load and show the window, since the
 * connection and the first row come with load(). Messages and conflict views are recorded instead
 * of waiting for a user, so a test can count them and go on. The edit state is the thread through
 * the tests: it decides whether a move, a save, New, Delete, Escape or closing has anything to
 * write or to drop.
 */
#include "platform/forms/program.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/tool_bar.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/tests/publisher_rows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>

using namespace pubs;
using pubs::forms::retype;
using pubs::publisher_browsers::EditState;
using pubs::publisher_browsers::FMain;
using namespace pubs::publisher_browsers::publisher_rows;

namespace {

// Both texts come from build definitions. The first must be a statement that returns rows with the
// code in the first column, because stateList runs it directly to learn which entries to expect.
const QString kInkhouse = QStringLiteral(INKHOUSE_STATE_CODES);
const QString kInkhall = QStringLiteral(INKHALL_STATE_CODES);

// The order is that of the columns in publisherRow() and shown(): 0 id, 1 name, 2 city, 3 state, 4
// country. A Null column reads "<Null>" from publisherRow() but is empty in a box, so box texts
// are compared with shown(). The state is the combo box's current text, so a code that was typed
// and is not in the list counts as well.
QStringList boxTexts(const FMain& w) {
    return {w.txtID->text(), w.txtName->text(), w.txtCity->text(), w.cboState->currentText(),
            w.txtCountry->text()};
}

// Key presses, shortcuts and the focus need an active window, so a test goes on only when this
// returns true. The result is returned, not checked here, because a QVERIFY inside a helper would
// leave just the helper. A message recorder has to exist before the call, since load() may already
// report an error.
bool start(FMain& w) {
    w.load();
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// The key is the caption of the button, for example "Next".
void click(FMain& w, const QString& key) {
    QTest::mouseClick(w.tb->button(key), Qt::LeftButton);
}

}  // namespace

// Inkhouse's and Inkhall's window through its class, on every engine: the data source pubs in
// the test's odbc.ini on PostgreSQL, the fallback to the configured database on SQLite.
class TestInkhouse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs initTestCase() once before the tests. A slot ending in _data runs before the
    // test of the same name and fills the table, and the test then runs once for each row, reading
    // it with QFETCH. Every run builds its own window, so no test depends on what another one
    // left.
    void initTestCase();
    void windowControlsAndMenus();
    void startsWithTheFirstRowShownAndClean();
    void stateTable_data();
    void stateTable();
    void navigationAtTheEnds_data();
    void navigationAtTheEnds();
    void moveThenSaveWritesNothing();
    void typingThenNextWritesToTheRowShownBefore();
    void onlyTheEditedColumnIsSet_data();
    void onlyTheEditedColumnIsSet();
    void newThenFirstStoresTheNewPublisher();
    void nextSaveAfterStoringANewPublisherWritesToIt();
    void nullStateShowsEmptyAndTypedStateIsStored();
    void stateList_data();
    void stateList();
    void inkhallListEqualsInkhouses();
    void failedStateCodesLeaveAWorkingBrowser();
    void failedSaveKeepsTheState_data();
    void failedSaveKeepsTheState();
    void failedNavigationKeepsTheRowAndTheEdits();
    void conflictViewDecides_data();
    void conflictViewDecides();
    void escapeDropsASaveThatCannotSucceed_data();
    void escapeDropsASaveThatCannotSucceed();
    void failedDeleteKeepsTheRow();
    void deleteShowsThePreviousRow_data();
    void deleteShowsThePreviousRow();
    void deleteWhileEditingOrAdding_data();
    void deleteWhileEditingOrAdding();
    void emptyTableShowsEmptyBoxes();
    void withNoPublisherShownOnlyNewTakesTyping_data();
    void withNoPublisherShownOnlyNewTakesTyping();
    void unreachableDatabaseLeavesNothingToBrowse();
    void closingSavesPendingChanges();
    void failedSaveAtCloseStillCloses();
};

// QTEST_MAIN has made the application object before this runs, as a QApplication, which is what
// makes the cast valid. The name given here comes back as the title of the message boxes, which
// failedSaveKeepsTheState checks. The command line is ignored because it holds QtTest's own
// options.
void TestInkhouse::initTestCase() {
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), QStringLiteral("Inkhouse"),
                       forms::CommandLine::Ignored);
}

void TestInkhouse::windowControlsAndMenus() {
    // The window is shown without load(), so layout, tab order and menus are checked with no
    // database at all.
    FMain w(kInkhouse);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Publishers"));
    // Sizes are given in twips, 1440 to the inch. At 96 dots per inch 15 twips make a pixel, so
    // the central widget is 411 by 197 pixels there.
    QCOMPARE(w.centralWidget()->size(), QSize(forms::twipsToPixelsX(6165), forms::twipsToPixelsY(2955)));
    // Each entry gives left, top, width and height in twips. In the bottom row the city ends at
    // 180 + 2445 = 2625 and the state starts at 2790, then the state ends at 3615 and the country
    // starts at 3780, so both gaps are 165.
    const QStringList misplaced = forms::placeProblems({
        {&w, "lbl(0)", 180, 630, 1095, 195},    {&w, "txtID", 180, 900, 1095, 315},
        {&w, "lbl(1)", 180, 1440, 1095, 195},   {&w, "txtName", 180, 1710, 2445, 315},
        {&w, "lbl(2)", 180, 2160, 1095, 195},   {&w, "txtCity", 180, 2430, 2445, 315},
        {&w, "lbl(3)", 2790, 2160, 825, 195},   {&w, "cboState", 2790, 2430, 825, 315},
        {&w, "lbl(4)", 3780, 2160, 1095, 195},  {&w, "txtCountry", 3780, 2430, 1095, 315},
    });
    // The helper returns a list of texts, one for each misplaced control, so a failure names all
    // of them at once and not just the first.
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    // Made larger, the name and the city take the room and state and country keep to the
    // right edge.
    QCOMPARE(forms::followProblems(w, {300, 200}, {{"tb", forms::kGrowsRight},
                                                   {"txtID", forms::kStays},
                                                   {"txtName", forms::kGrowsRight},
                                                   {"txtCity", forms::kGrowsRight},
                                                   {"cboState", forms::kFollowsRight},
                                                   {"txtCountry", forms::kFollowsRight}}),
             QStringList());
    QCOMPARE(w.tb->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(w.tb->width(), w.centralWidget()->width());
    // Tab as the user presses it; the combo box takes the focus in its text box.
    w.activateWindow();
    // Without an active window there is no focus widget, and the loop below would follow a null
    // pointer.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txtID->setFocus();
    QStringList order;
    // Six rounds for five boxes: the sixth entry shows that Tab wraps from the country back to the
    // ID. Each round notes the focus first and presses Tab afterwards, so the starting box is part
    // of the list.
    for (int i = 0; i < 6; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // The focus may be reported as the combo box or as the line edit inside it. Both are noted
        // under the combo box's name.
        order.append(focus == w.cboState->lineEdit() ? w.cboState->objectName() : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"txtID", "txtName", "txtCity", "cboState", "txtCountry", "txtID"}));

    const std::pair<int, const char*> captions[] = {{0, "ID"}, {1, "Name"}, {2, "City"}, {3, "State"}, {4, "Country"}};
    // A box stands at the index of its label, so boxes[3] is the state, which belongs to lbl[3].
    // The buddy and accessible name checks below rely on this pairing.
    const QList<QWidget*> boxes = {w.txtID, w.txtName, w.txtCity, w.cboState, w.txtCountry};
    for (const auto& [index, caption] : captions) {
        QLabel* label = w.lbl[index];
        QCOMPARE(label->text(), QLatin1String(caption));
        QCOMPARE(label->buddy(), boxes[index]);
        QCOMPARE(boxes[index]->accessibleName(), QLatin1String(caption));
        // A caption wider than its label would be cut off, and the width depends on the font in
        // use.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), caption);
    }
    QVERIFY(w.cboState->isEditable());
    // With NoInsert, pressing Enter after typing an unlisted code does not add it to the list.
    // stateList relies on this when it expects the number of entries to stay the same.
    QCOMPARE(w.cboState->insertPolicy(), QComboBox::NoInsert);

    // The menu bar as the table gives it, with access keys and shortcuts.
    const QList<QAction*> menus = w.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&Data"));
    QCOMPARE(w.mnuFile->actions(), QList<QAction*>{w.mnuFileExit});
    QCOMPARE(w.mnuFileExit->text(), QStringLiteral("E&xit"));
    QCOMPARE(w.mnuData->actions(), (QList<QAction*>{w.mnuDataSave, w.mnuDataBar0, w.mnuDataNew, w.mnuDataDelete}));
    QCOMPARE(w.mnuDataSave->text(), QStringLiteral("&Save"));
    QCOMPARE(w.mnuDataSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QVERIFY(w.mnuDataBar0->isSeparator());
    QCOMPARE(w.mnuDataNew->text(), QStringLiteral("&New"));
    QCOMPARE(w.mnuDataNew->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(w.mnuDataDelete->text(), QStringLiteral("&Delete"));
    QVERIFY(w.mnuDataDelete->shortcut().isEmpty());
}

// Follows a window from before loading to the first row. Until load() has run the state is esNone,
// afterwards it is esClean, and the boxes hold the first publisher in the order of publisherIds().
void TestInkhouse::startsWithTheFirstRowShownAndClean() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QCOMPARE(w.editState(), publisher_browsers::esNone);
    QVERIFY(start(w));
    QCOMPARE(boxTexts(w), shown(*db, publisherIds(*db).first()));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QVERIFY(messages.requests().isEmpty());
    // The buttons were added in order, each keyed by its caption.
    QStringList captions;
    for (QAction* button : w.tb->actions())
        captions.append(button->text());
    QCOMPARE(captions, (QStringList{"First", "Previous", "Next", "Last"}));
    for (const QString& caption : captions)
        QCOMPARE(w.tb->button(caption)->text(), caption);
    const QStringList unnamed = forms::accessibilityProblems(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

    // Keys press them from any box.
    const QStringList ids = publisherIds(*db);
    // Each key press starts from the row the one before it reached: Ctrl+PageDown goes from the
    // first row to ids[1], Alt+End to the last, Ctrl+PageUp back to the one before the last, and
    // Alt+Home to the first. The presses go to different boxes, the combo box's line edit among
    // them, because a box that used such a key for itself would keep the browser from moving.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        QWidget* box;
        QString id;
    } keys[] = {{Qt::Key_PageDown, Qt::ControlModifier, w.txtCity, ids[1]},
                {Qt::Key_End, Qt::AltModifier, w.cboState->lineEdit(), ids.last()},
                {Qt::Key_PageUp, Qt::ControlModifier, w.cboState->lineEdit(), ids[ids.size() - 2]},
                {Qt::Key_Home, Qt::AltModifier, w.txtID, ids[0]}};
    for (const auto& press : keys) {
        QTest::keyClick(press.box, press.key, press.modifier);
        QCOMPARE(w.txtID->text(), press.id);
    }
    QVERIFY(messages.requests().isEmpty());
}

// Every state meets every command. `stored` says whether what was typed (a city in esDirty, a
// new publisher in esNew) reached the database.
void TestInkhouse::stateTable_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("stored");
    using namespace publisher_browsers;
    // A row reads: from this state, this command leads to that state, and the typed text did or
    // did not reach the database. For example "esDirty, new" stores the edited city first and only
    // then empties the boxes for a new publisher, so it ends in esNew with stored true.
    const struct {
        EditState from;
        const char* command;
        EditState to;
        bool stored;
    } cases[] = {
        {esNone, "save", esNone, false},
        {esClean, "type", esDirty, false},   {esClean, "save", esClean, false},
        {esClean, "new", esNew, false},      {esClean, "Next", esClean, false},
        {esClean, "Last", esClean, false},   {esDirty, "type", esDirty, false},
        {esDirty, "save", esClean, true},    {esDirty, "new", esNew, true},
        {esDirty, "First", esClean, true},   {esDirty, "Previous", esClean, true},
        {esDirty, "Next", esClean, true},    {esDirty, "Last", esClean, true},
        {esNew, "type", esNew, false},       {esNew, "save", esClean, true},
        {esNew, "new", esNew, true},         {esNew, "First", esClean, true},
        {esNew, "Next", esClean, true},      {esNew, "Last", esClean, true},
    };
    // Indexed by the value of the state, so the order must match the enumeration, with esNone as 0
    // and esNew as 3. Another order there would give the rows wrong names.
    const char* names[] = {"esNone", "esClean", "esDirty", "esNew"};
    for (const auto& c : cases)
        QTest::addRow("%s, %s", names[c.from], c.command) << int(c.from) << c.command << int(c.to) << c.stored;
}

void TestInkhouse::stateTable() {
    QFETCH(int, from);
    QFETCH(QString, command);
    QFETCH(int, to);
    QFETCH(bool, stored);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QString first = publisherIds(*db).first();
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    // esNone is reached by leaving the window unloaded. The other three states start from a loaded
    // window that shows the first publisher.
    if (from != publisher_browsers::esNone)
        QVERIFY(start(w));
    // The city "Reno" marks the edit. Finding it later in the first publisher's row means that the
    // edit was written.
    if (from == publisher_browsers::esDirty)
        retype(w.txtCity, QStringLiteral("Reno"));
    if (from == publisher_browsers::esNew) {
        w.mnuDataNew->trigger();
        QTest::keyClicks(w.txtID, kNewId);
        QTest::keyClicks(w.txtName, QStringLiteral("Ninth House"));
    }
    QCOMPARE(int(w.editState()), from);

    // Typing goes into the country and not the city, so in esDirty the marker "Reno" stays as it
    // is for the check below.
    if (command == QLatin1String("type"))
        QTest::keyClicks(w.txtCountry, QStringLiteral("x"));
    else if (command == QLatin1String("save"))
        QTest::keyClick(w.txtName, Qt::Key_S, Qt::ControlModifier);
    else if (command == QLatin1String("new"))
        QTest::keyClick(w.txtName, Qt::Key_N, Qt::ControlModifier);
    else
        click(w, command);

    QCOMPARE(int(w.editState()), to);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    const bool cityStored = publisherRow(*db, first).value(2) == QLatin1String("Reno");
    const bool newStored = !publisherRow(*db, kNewId).isEmpty();
    // The starting state selects the evidence: from esNew the row with kNewId must exist or not,
    // from the other states the first publisher's city must be "Reno" or not. For "esClean, new"
    // nothing was typed, so the city is unchanged and stored is false.
    QCOMPARE(from == publisher_browsers::esNew ? newStored : cityStored, stored);
    // QStringList(5) holds five null strings, which compare equal to empty texts. So New leaves
    // five empty boxes, also when it has just stored another new publisher.
    if (command == QLatin1String("new"))
        QCOMPARE(boxTexts(w), QStringList(5));
}

void TestInkhouse::navigationAtTheEnds_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("last");  // which row stays shown
    QTest::newRow("Next on the last row") << "Last" << "Next" << true;
    QTest::newRow("Previous on the first row") << "First" << "Previous" << false;
}

void TestInkhouse::navigationAtTheEnds() {
    QFETCH(QString, to);
    QFETCH(QString, then);
    QFETCH(bool, last);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    click(w, to);
    click(w, then);
    // The second press matters: a position that had slipped past the end would show up now, while
    // the first press alone could still look right.
    click(w, then);
    QCOMPARE(boxTexts(w), shown(*db, last ? ids.last() : ids.first()));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QVERIFY(messages.requests().isEmpty());
}

// Filling the boxes does not count as a change: a save right after a move sends nothing, which
// a database that refuses every write shows.
void TestInkhouse::moveThenSaveWritesNothing() {
    PUBS_TEST_DATABASE(db);
    // The driver is installed before the window loads, so that the window's own statements run
    // through it.
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // Set after start(), so loading is not affected. The pattern is anchored to the beginning of
    // the statement and allows blanks before it, so reading rows still works while anything that
    // writes is refused and counted.
    faults->failStatements(QRegularExpression(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)"),
                                              QRegularExpression::CaseInsensitiveOption),
                           testing::Faults::providerError({{1, QStringLiteral("no writes")}}));
    // From the first row this order changes the row on each click: to the second, the last, the
    // one before the last, and back to the first. So every save follows a fresh filling of the
    // boxes.
    for (const char* button : {"Next", "Last", "Previous", "First"}) {
        click(w, QLatin1String(button));
        w.mnuDataSave->trigger();
    }
    // The count comes from the driver, so a refused write would be noticed even if the window had
    // shown no message for it.
    QCOMPARE(faults->thrown(), 0);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(w.editState(), publisher_browsers::esClean);
}

void TestInkhouse::typingThenNextWritesToTheRowShownBefore() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    const QStringList secondBefore = publisherRow(*db, ids[1]);
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // The name holds an apostrophe, double quotes, a semicolon and two hyphens. Pasted into the
    // statement text they would end the literal or change the statement; stored unchanged, they
    // show that the value went through as data.
    retype(w.txtName, QStringLiteral("O'Brien & \"Sons\"; --"));
    click(w, QStringLiteral("Next"));
    QCOMPARE(publisherRow(*db, ids[0]).value(1), QStringLiteral("O'Brien & \"Sons\"; --"));
    // The move must not carry the edit along: the write belongs to the row that was shown while
    // typing, and the row moved to keeps its values.
    QCOMPARE(publisherRow(*db, ids[1]), secondBefore);
    QCOMPARE(boxTexts(w), shown(*db, ids[1]));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
}

// An update that sets any column but city is refused by the database here, so the save goes
// through only when city alone was set; also for a publisher whose state is Null, shown as
// an empty text that must not count as a change.
void TestInkhouse::onlyTheEditedColumnIsSet_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("all columns with values") << kFiveRivers;
    QTest::newRow("Null state") << kNordlicht;
}

void TestInkhouse::onlyTheEditedColumnIsSet() {
    QFETCH(QString, id);
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    // The lookahead lets through just one form. SET "city" = ? WHERE is accepted, whereas SET
    // "city" = ?, "state" = ? WHERE is refused, because a comma stands where WHERE has to follow.
    // The pattern depends on the exact spelling of the statement, so a change in quoting or
    // spacing there has to be made here too.
    faults->failStatements(QRegularExpression(QStringLiteral("^UPDATE publishers SET (?!\"city\" = \\? WHERE)"),
                                              QRegularExpression::CaseInsensitiveOption),
                           testing::Faults::providerError({{1, QStringLiteral("a column besides city was set")}}));
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // The id must be among the rows that Next can reach, otherwise this loop has no end.
    while (w.txtID->text() != id)
        click(w, QStringLiteral("Next"));
    // The row is read before the edit and only index 2, the city, is replaced. The comparison at
    // the end therefore covers the other columns too, including a state that must still read
    // "<Null>".
    QStringList expected = publisherRow(*db, id);
    retype(w.txtCity, QStringLiteral("Zürich"));
    w.mnuDataSave->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    expected[2] = QStringLiteral("Zürich");
    QCOMPARE(publisherRow(*db, id), expected);
}

// Leaving esNew with a move stores the new publisher first and then goes to the row asked for.
void TestInkhouse::newThenFirstStoresTheNewPublisher() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // Moving to the second row makes the later click on First a real change of row.
    click(w, QStringLiteral("Next"));
    // New leaves the focus where it was. The key presses below name their boxes and would not
    // notice a moved focus, so it is checked here.
    QWidget* focus = QApplication::focusWidget();
    w.mnuDataNew->trigger();
    QCOMPARE(QApplication::focusWidget(), focus);
    QTest::keyClicks(w.txtID, kNewId);
    QTest::keyClicks(w.txtName, QStringLiteral("Ninth House"));
    QTest::keyClicks(w.cboState->lineEdit(), QStringLiteral("WA"));
    click(w, QStringLiteral("First"));
    QVERIFY(messages.requests().isEmpty());
    // Columns left empty were not set: the server's default country stands.
    QCOMPARE(publisherRow(*db, kNewId), (QStringList{kNewId, "Ninth House", "<Null>", "WA", "USA"}));
    QCOMPARE(boxTexts(w), shown(*db, ids.first()));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
}

// After a new publisher is stored, the boxes still show it and it is the current row: an edit
// then goes to it, not to the row shown before New.
void TestInkhouse::nextSaveAfterStoringANewPublisherWritesToIt() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QString first = publisherIds(*db).first();
    const QStringList firstBefore = publisherRow(*db, first);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, kNewId);
    w.mnuDataSave->trigger();
    QCOMPARE(w.txtID->text(), kNewId);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    // The city can be typed without clearing the box, since only the ID was entered and the city
    // is still empty.
    QTest::keyClicks(w.txtCity, QStringLiteral("Reno"));
    w.mnuDataSave->trigger();
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(publisherRow(*db, kNewId).value(2), QStringLiteral("Reno"));
    QCOMPARE(publisherRow(*db, first), firstBefore);
    // The stored publisher has joined the rows to browse, and its id comes last in their order.
    click(w, QStringLiteral("Last"));
    QCOMPARE(w.txtID->text(), kNewId);
}

// A Null state and an empty box mean the same to the window: showing it leaves esClean, and the
// first character typed into it makes the state esDirty.
void TestInkhouse::nullStateShowsEmptyAndTypedStateIsStored() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    FMain w(kInkhouse);
    QVERIFY(start(w));
    while (w.txtID->text() != kNordlicht)
        click(w, QStringLiteral("Next"));
    QCOMPARE(w.cboState->currentText(), QString());
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QTest::keyClicks(w.cboState->lineEdit(), QStringLiteral("BY"));
    QCOMPARE(w.editState(), publisher_browsers::esDirty);
    w.mnuDataSave->trigger();
    QCOMPARE(publisherRow(*db, kNordlicht).value(3), QStringLiteral("BY"));
}

void TestInkhouse::stateList_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("order");  // a statement giving the rows in the order expected
    QTest::newRow("Inkhouse") << kInkhouse << kInkhouse;
    // Inkhall's list is compared with the rows of Inkhouse's statement, so the two sources must
    // agree in content and in order.
    QTest::newRow("Inkhall") << kInkhall << kInkhouse;
    // Alaska comes after Alabama: a sorted list would not keep this order.
    const QString byName = QStringLiteral("SELECT StateCode FROM States ORDER BY StateName");
    QTest::newRow("codes by state name") << byName << byName;
}

// One entry per row, in the order the server returned them, unsorted; a code missing from the
// list can still be typed and is stored as typed, a listed one picked.
void TestInkhouse::stateList() {
    QFETCH(QString, source);
    QFETCH(QString, order);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    // Done before the window exists, because the codes are read during start().
    provideStatesProcedure(*db);
    // The expected entries are read through the test's own handle, not taken from the window, and
    // only the first column of a row counts.
    QStringList expected;
    for (const QVariantList& row : db->query(order))
        expected.append(row.first().toString());
    forms::MessageRecorder messages;
    const QString first = publisherIds(*db).first();
    FMain w(source);
    QVERIFY(start(w));
    QVERIFY(messages.requests().isEmpty());
    QStringList listed;
    for (int i = 0; i < w.cboState->count(); ++i)
        listed.append(w.cboState->itemText(i));
    QCOMPARE(listed, expected);
    // The list came after the first publisher was shown, and changed neither it nor the state.
    QCOMPARE(boxTexts(w), shown(*db, first));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    // The arrow keys go on from the state shown: its entry is the current one.
    const qsizetype at = expected.indexOf(w.cboState->currentText());
    // The first publisher's state has to be in the list and must not be its last entry, or the
    // Down key below would have nowhere to go.
    QVERIFY(at >= 0 && at + 1 < expected.size());
    QCOMPARE(w.cboState->currentIndex(), at);
    QTest::keyClick(w.cboState, Qt::Key_Down);
    QCOMPARE(w.cboState->currentText(), expected[at + 1]);
    // Escape undoes the choice made with the arrow key, so the next part starts again from the
    // stored row.
    QTest::keyClick(w.cboState, Qt::Key_Escape);
    QCOMPARE(boxTexts(w), shown(*db, first));

    // "QQ" stands for a code that is not listed. Next stores it for the first publisher, and the
    // entry count checked below shows that it was not added to the list.
    retype(w.cboState->lineEdit(), QStringLiteral("QQ"));
    click(w, QStringLiteral("Next"));
    QCOMPARE(publisherRow(*db, first).value(3), QStringLiteral("QQ"));
    // The current entry follows the row moved to. If its state were not in the list, indexOf()
    // would give -1, and the combo box must then have no current entry, which is also -1.
    QCOMPARE(w.cboState->currentIndex(), expected.indexOf(w.cboState->currentText()));
    QCOMPARE(w.cboState->count(), expected.size());

    // Picking from the list is a change too.
    w.cboState->showPopup();
    // The keys go to the popup's view and not to the combo box: End marks the last entry and
    // Return takes it.
    QTest::keyClick(w.cboState->view(), Qt::Key_End);
    QTest::keyClick(w.cboState->view(), Qt::Key_Return);
    QCOMPARE(w.cboState->currentText(), expected.last());
    QCOMPARE(w.editState(), publisher_browsers::esDirty);
}

void TestInkhouse::inkhallListEqualsInkhouses() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    provideStatesProcedure(*db);
    QStringList lists[2];
    int n = 0;
    // Each window is gone before the next one is made. The first round fills lists[0] from
    // Inkhouse, the second lists[1] from Inkhall.
    for (const QString& source : {kInkhouse, kInkhall}) {
        FMain w(source);
        QVERIFY(start(w));
        for (int i = 0; i < w.cboState->count(); ++i)
            lists[n].append(w.cboState->itemText(i));
        ++n;
    }
    QCOMPARE(lists[1], lists[0]);
    // Without this check two empty lists would count as equal.
    QCOMPARE(lists[0].size(), 51);
}

void TestInkhouse::failedStateCodesLeaveAWorkingBrowser() {
    PUBS_TEST_DATABASE(db);
    const QStringList ids = publisherIds(*db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    // Only statements that mention StateCode fail, so the publishers can still be read and
    // browsed.
    faults->failStatements(QRegularExpression(QStringLiteral("StateCode")),
                           testing::Faults::providerError({{7, QStringLiteral("no states today")}}));
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 1);
    // The message is the error's number, a carriage return with a line feed, and the error's text:
    // 7 and "no states today" give this string.
    QCOMPARE(messages.requests()[0].text, QStringLiteral("7\r\nno states today"));
    QCOMPARE(w.cboState->count(), 0);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    click(w, QStringLiteral("Next"));
    QCOMPARE(boxTexts(w), shown(*db, ids[1]));
    // Still one message after the move: the list that failed is not asked for again with each row.
    QCOMPARE(messages.requests().size(), 1);
}

// A save the server refuses (a pub_id that exists) shows the error and keeps the state and the
// boxes, so the next save tries again with them; corrected, it goes through.
void TestInkhouse::failedSaveKeepsTheState_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("esDirty") << false;
    QTest::newRow("esNew") << true;
}

void TestInkhouse::failedSaveKeepsTheState() {
    QFETCH(bool, adding);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    const QStringList firstBefore = publisherRow(*db, ids[0]);
    const QStringList fiveRiversBefore = publisherRow(*db, kFiveRivers);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    while (w.txtID->text() != kFiveRivers)
        click(w, QStringLiteral("Next"));
    // Both branches end with an ID that belongs to the first publisher. In esNew this is a second
    // row with the same key, in esDirty it changes kFiveRivers' own key to one that is taken.
    if (adding) {
        w.mnuDataNew->trigger();
        QTest::keyClicks(w.txtName, QStringLiteral("Twin"));
        QTest::keyClicks(w.txtID, ids[0]);
    } else {
        retype(w.txtID, ids[0]);
    }
    const EditState before = w.editState();
    const QStringList typed = boxTexts(w);
    w.mnuDataSave->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(kErrorMessage.match(messages.requests()[0].text).hasMatch(), qPrintable(messages.requests()[0].text));
    QCOMPARE(messages.requests()[0].buttons, forms::Buttons::Ok);
    QCOMPARE(messages.requests()[0].title, QStringLiteral("Inkhouse"));
    QCOMPARE(w.editState(), before);
    QCOMPARE(boxTexts(w), typed);
    // The refused save must leave both rows alone, the owner of the id and the publisher being
    // edited.
    QCOMPARE(publisherRow(*db, ids[0]), firstBefore);
    QCOMPARE(publisherRow(*db, kFiveRivers), fiveRiversBefore);

    // Only the ID is corrected. The rest of what was typed has to be in the boxes still, and the
    // name checked below shows that it was stored with the new ID.
    retype(w.txtID, kNewId);
    w.mnuDataSave->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QCOMPARE(publisherRow(*db, kNewId).value(1), adding ? QStringLiteral("Twin") : fiveRiversBefore[1]);
    // An edited ID renames the row: kFiveRivers disappears and its name is found under kNewId.
    // When adding, kFiveRivers stays and kNewId is an extra row named "Twin".
    QCOMPARE(publisherRow(*db, kFiveRivers).isEmpty(), !adding);
}

// A tool-bar button whose save fails reports it as the menu commands do, stays on the row and
// keeps the edits; the program goes on.
void TestInkhouse::failedNavigationKeepsTheRowAndTheEdits() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // The text is 36 characters long, more than the city column takes, so the server refuses each
    // attempt.
    retype(w.txtCity, QStringLiteral("This name is far too long for a city"));
    const QStringList typed = boxTexts(w);
    for (const char* button : {"First", "Previous", "Next", "Last"})
        click(w, QLatin1String(button));
    // First and Previous report the failure too, although the first row is already shown. The save
    // is tried before the move, whether or not there is another row to go to.
    QCOMPARE(messages.requests().size(), 4);
    QVERIFY(kErrorMessage.match(messages.requests()[2].text).hasMatch());
    QCOMPARE(boxTexts(w), typed);
    QCOMPARE(w.editState(), publisher_browsers::esDirty);
    QCOMPARE(publisherRow(*db, ids[0]).value(2), shown(*db, ids[0]).value(2));
    retype(w.txtCity, QStringLiteral("Salem"));
    click(w, QStringLiteral("Next"));
    QCOMPARE(messages.requests().size(), 4);
    QCOMPARE(publisherRow(*db, ids[0]).value(2), QStringLiteral("Salem"));
    QCOMPARE(w.txtID->text(), ids[1]);
}

void TestInkhouse::conflictViewDecides_data() {
    addConflictCases();
}

// The conflict view where a save meets a publisher another user changed or deleted since it was
// shown; its first text is the error message of the refusal.
void TestInkhouse::conflictViewDecides() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // The cases and their checks are shared, and this window supplies its own part: the pattern of
    // its error message, a click on Next as the action that saves, and esDirty as the sign that
    // the edit is still pending.
    checkConflictCase(*db, w, kErrorMessage, [&] { click(w, QStringLiteral("Next")); },
                      [&] { return w.editState() == publisher_browsers::esDirty; });
}

void TestInkhouse::escapeDropsASaveThatCannotSucceed_data() {
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("otherUser");  // what another user does to the first publisher
    QTest::addColumn<QStringList>("shownAfter");  // the first publisher's boxes after Escape
    const QString changed = QStringLiteral("UPDATE publishers SET city = 'Elsewhere' WHERE pub_id = '%1'");
    QTest::newRow("an edit over a row another user changed") << false << changed << QStringList{"Elsewhere"};
    // A deleted row cannot be read again, so the box keeps the typed "Here" although the state
    // goes back to esClean.
    QTest::newRow("an edit over a row another user deleted")
        << false << QStringLiteral("DELETE FROM publishers WHERE pub_id = '%1'") << QStringList{"Here"};
    QTest::newRow("a new publisher with an id that is taken") << true << changed << QStringList{"Elsewhere"};
}

// A save that fails on every try (the row changed or went meanwhile, an id another publisher
// has) would hold the browser on its row: Escape drops what was typed and shows the current
// row as the server holds it now (a row that went is reported), and the browser moves on.
void TestInkhouse::escapeDropsASaveThatCannotSucceed() {
    QFETCH(bool, adding);
    QFETCH(QString, otherUser);
    QFETCH(QStringList, shownAfter);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    // Rows that refer to others go first: titleauthor refers to titles, and titles to the
    // publisher. In another order the server would refuse the delete.
    if (otherUser.startsWith(QLatin1String("DELETE"))) {  // nothing may refer to it
        db->execute(QStringLiteral("DELETE FROM titleauthor WHERE title_id IN "
                                   "(SELECT title_id FROM titles WHERE pub_id = '%1')").arg(ids[0]));
        db->execute(QStringLiteral("DELETE FROM titles WHERE pub_id = '%1'").arg(ids[0]));
    }
    const QStringList secondBefore = publisherRow(*db, ids[1]);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;  // Cancel: the edit stays
    // A failed save shows up either as a message or as a conflict view, so the two are counted
    // together.
    const auto reported = [&] { return messages.requests().size() + conflicts.shown().size(); };
    FMain w(kInkhouse);
    QVERIFY(start(w));
    if (adding) {
        w.mnuDataNew->trigger();
        QTest::keyClicks(w.txtID, ids[1]);
        QTest::keyClicks(w.txtName, QStringLiteral("Twin"));
    } else {
        retype(w.txtCity, QStringLiteral("Here"));
    }
    // This runs after the window has read the row, so the window holds values that are out of date
    // when it tries to save.
    db->execute(otherUser.arg(ids[0]));
    click(w, QStringLiteral("Next"));
    click(w, QStringLiteral("Next"));
    QCOMPARE(reported(), 2);
    // An edit that meets a changed or deleted row opens the conflict view, twice for two clicks.
    // An id that is taken is an ordinary error and gives two messages instead.
    QCOMPARE(conflicts.shown().size(), adding ? 0 : 2);

    QTest::keyClick(w.txtCity, Qt::Key_Escape);
    const bool gone = publisherRow(*db, ids[0]).isEmpty();
    // For a deleted row Escape adds a third report, since reading the row again finds nothing. In
    // the other cases the count stays at two.
    QCOMPARE(reported(), gone ? 3 : 2);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QCOMPARE(w.txtCity->text(), shownAfter[0]);
    if (!gone)
        QCOMPARE(boxTexts(w), shown(*db, ids[0]));
    // The browser goes on from its old position, even if that row no longer exists: Next leads to
    // ids[1] in all three cases and reports nothing new.
    click(w, QStringLiteral("Next"));
    QCOMPARE(reported(), gone ? 3 : 2);
    QCOMPARE(boxTexts(w), shown(*db, ids[1]));
    QCOMPARE(publisherRow(*db, ids[1]), secondBefore);
    // The other user's change is still there, so neither the failed saves nor Escape wrote over
    // it.
    if (!gone)
        QCOMPARE(publisherRow(*db, ids[0]).value(2), QStringLiteral("Elsewhere"));
}

// The server refuses to delete kHarbor as the data stands. The window must then report it once and
// keep the row, the boxes and the state as they were.
void TestInkhouse::failedDeleteKeepsTheRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    while (w.txtID->text() != kHarbor)
        click(w, QStringLiteral("Next"));
    const QStringList showing = boxTexts(w);
    w.mnuDataDelete->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(kErrorMessage.match(messages.requests()[0].text).hasMatch());
    QCOMPARE(boxTexts(w), showing);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QVERIFY(!publisherRow(*db, kHarbor).isEmpty());
    // The row is still the current one: an edit goes to it.
    retype(w.txtCity, QStringLiteral("Salem"));
    w.mnuDataSave->trigger();
    QCOMPARE(publisherRow(*db, kHarbor).value(2), QStringLiteral("Salem"));
}

void TestInkhouse::deleteShowsThePreviousRow_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("shownAfter");  // index among the rows before the delete
    // The row before the deleted one is shown, so index 3 gives 2 and index 6 gives 5. Index 0 has
    // none before it, so the row after it is shown, which had index 1. The last case needs exactly
    // seven publishers in the test data.
    QTest::newRow("a middle row") << 3 << 2;
    QTest::newRow("the first row") << 0 << 1;
    QTest::newRow("the last row") << 6 << 5;
}

void TestInkhouse::deleteShowsThePreviousRow() {
    QFETCH(int, at);
    QFETCH(int, shownAfter);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    // The titles and their authors are removed first, so that nothing refers to a publisher and
    // any of them can be deleted.
    db->execute(QStringLiteral("DELETE FROM titleauthor"));
    db->execute(QStringLiteral("DELETE FROM titles"));
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    for (int i = 0; i < at; ++i)
        click(w, QStringLiteral("Next"));
    w.mnuDataDelete->trigger();
    // Delete asks for no confirmation: it acts at once and shows no message.
    QVERIFY(messages.requests().isEmpty());
    QVERIFY(publisherRow(*db, ids[at]).isEmpty());
    // ids was read before the delete, so the expected index still counts the row that is gone.
    QCOMPARE(boxTexts(w), shown(*db, ids[shownAfter]));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    QCOMPARE(publisherIds(*db).size(), ids.size() - 1);
}

// Delete removes only the stored row that is shown, and never writes pending changes: in
// esDirty it deletes that row and drops the edits, in esNew it drops the new publisher.
void TestInkhouse::deleteWhileEditingOrAdding_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("esDirty") << false;
    QTest::newRow("esNew") << true;
}

void TestInkhouse::deleteWhileEditingOrAdding() {
    QFETCH(bool, adding);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    const int at = int(ids.indexOf(kFiveRivers));
    // The whole table is kept, so that when adding the comparison shows that no row was added,
    // changed or removed.
    const QList<QVariantList> before = db->query(kSelectPublishers);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    while (w.txtID->text() != kFiveRivers)
        click(w, QStringLiteral("Next"));
    if (adding) {
        w.mnuDataNew->trigger();
        QTest::keyClicks(w.txtID, kNewId);
    } else {
        retype(w.txtCity, QStringLiteral("Unsaved"));
    }
    w.mnuDataDelete->trigger();
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    if (adding) {
        QCOMPARE(db->query(kSelectPublishers), before);
        // Dropping the new publisher goes back to the row shown before New, not to the first one.
        QCOMPARE(boxTexts(w), shown(*db, kFiveRivers));
    } else {
        QVERIFY(publisherRow(*db, kFiveRivers).isEmpty());
        QCOMPARE(publisherIds(*db).size(), ids.size() - 1);
        // The previous row follows the rule of deleteShowsThePreviousRow. It exists here only
        // because kFiveRivers is not the first publisher.
        QCOMPARE(boxTexts(w), shown(*db, ids[at - 1]));
    }
    QVERIFY(publisherRow(*db, kNewId).isEmpty());
}

void TestInkhouse::emptyTableShowsEmptyBoxes() {
    // Contents::Schema gives the tables without rows.
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    QCOMPARE(boxTexts(w), QStringList(5));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    // Moves, Delete and Save with no current row do nothing, and they do so silently.
    for (const char* button : {"First", "Previous", "Next", "Last"})
        click(w, QLatin1String(button));
    w.mnuDataDelete->trigger();
    w.mnuDataSave->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(boxTexts(w), QStringList(5));

    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, kNewId);
    // Next stores the new publisher and then stays on it, because it is the only row.
    click(w, QStringLiteral("Next"));
    QCOMPARE(w.txtID->text(), kNewId);
    QVERIFY(!publisherRow(*db, kNewId).isEmpty());
}

void TestInkhouse::withNoPublisherShownOnlyNewTakesTyping_data() {
    QTest::addColumn<QString>("stateCodes");
    QTest::newRow("Inkhouse") << kInkhouse;
    QTest::newRow("Inkhall") << kInkhall;
}

// With no publisher shown (an empty table, the codes still listed) there is no row an edit
// could go to: typed into, or a state chosen from the list, the boxes took it, and every
// save, move and New then failed on it for ever. They take nothing until New; Escape drops
// the new publisher, and after New and Save the stored one takes edits, which Escape drops
// in turn.
void TestInkhouse::withNoPublisherShownOnlyNewTakesTyping() {
    QFETCH(QString, stateCodes);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    provideStatesProcedure(*db);
    // Only these tables are emptied, in the order their references require, and the state codes
    // remain. That is the difference from emptyTableShowsEmptyBoxes, because here the list offers
    // something to choose.
    for (const char* table : {"titleauthor", "titles", "publishers"})
        db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    forms::MessageRecorder messages;
    FMain w(stateCodes);
    QVERIFY(start(w));
    QVERIFY(w.cboState->count() > 0);
    // Tries each way into the boxes: typing, the arrow key, Alt+Down to open the list, and a click
    // three pixels from the right edge, where the arrow button is. A QVERIFY in here leaves only
    // the lambda, but the failure is still recorded for the test.
    const auto typeEverywhere = [&w] {
        for (QLineEdit* box : {w.txtID, w.txtName, w.txtCity, w.txtCountry})
            QTest::keyClicks(box, QStringLiteral("9"));
        QTest::keyClicks(w.cboState, QStringLiteral("WA"));
        QTest::keyClick(w.cboState, Qt::Key_Down);
        QTest::keyClick(w.cboState, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(w.cboState, Qt::LeftButton, {}, {w.cboState->width() - 3, w.cboState->height() / 2});
        QVERIFY(!w.cboState->view()->isVisible());
    };
    QCOMPARE(QApplication::focusWidget(), w.txtID);  // read-only, the boxes still take the focus
    typeEverywhere();
    QCOMPARE(boxTexts(w), QStringList(5));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    w.mnuDataSave->trigger();
    for (const char* button : {"First", "Previous", "Next", "Last"})
        click(w, QLatin1String(button));
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));

    w.mnuDataNew->trigger();
    QCOMPARE(w.editState(), publisher_browsers::esNew);
    QTest::keyClicks(w.txtID, kNewId);
    QTest::keyClick(w.txtID, Qt::Key_Escape);
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    // After Escape there is still no row to return to, so the boxes must refuse input again just
    // as before New.
    typeEverywhere();
    QCOMPARE(boxTexts(w), QStringList(5));

    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, kNewId);
    QTest::keyClicks(w.txtName, QStringLiteral("First House"));
    w.mnuDataSave->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    // City and state were left empty and are stored as Null, while the country gets the server's
    // default, since none of the three was set.
    QCOMPARE(publisherRow(*db, kNewId), (QStringList{kNewId, "First House", "<Null>", "<Null>", "USA"}));
    retype(w.txtCity, QStringLiteral("Reno"));
    QTest::keyClick(w.txtCity, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(publisherRow(*db, kNewId).value(2), QStringLiteral("Reno"));
    retype(w.txtCity, QStringLiteral("Unsaved"));
    QTest::keyClick(w.txtCity, Qt::Key_Escape);
    // Escape brings back "Reno", the value last stored, and the Next that follows has nothing to
    // write.
    QCOMPARE(boxTexts(w), shown(*db, kNewId));
    QCOMPARE(w.editState(), publisher_browsers::esClean);
    click(w, QStringLiteral("Next"));
    QCOMPARE(publisherRow(*db, kNewId).value(2), QStringLiteral("Reno"));
    QCOMPARE(publisherIds(*db), QStringList{kNewId});
    QVERIFY(messages.requests().isEmpty());
}

// Without a connection the window stays, with nothing to browse and nothing that could act
// on data; Exit still closes it.
void TestInkhouse::unreachableDatabaseLeavesNothingToBrowse() {
    PUBS_TEST_DATABASE(db);
    // Takes the place of defineDataSource() and must come before the window loads. The message has
    // to name the database that could not be opened, here missing.db.
    configureMissingDatabase(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    // One failure gives one message: the rows and the state codes that could not be read either
    // are not reported on top of it.
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(kErrorMessage.match(messages.requests()[0].text).hasMatch(), qPrintable(messages.requests()[0].text));
    QVERIFY(messages.requests()[0].text.contains(QLatin1String("missing.db")));
    // Here load() did run, yet the state stays esNone, since no row was ever read.
    QCOMPARE(w.editState(), publisher_browsers::esNone);
    QCOMPARE(boxTexts(w), QStringList(5));
    for (QAction* command : w.tb->actions() + QList<QAction*>{w.mnuDataSave, w.mnuDataNew, w.mnuDataDelete})
        QVERIFY2(!command->isEnabled(), qPrintable(command->text()));
    QVERIFY(!w.txtID->isEnabled());
    QVERIFY(w.mnuFileExit->isEnabled());
    w.mnuFileExit->trigger();
    QVERIFY(!w.isVisible());
    QCOMPARE(messages.requests().size(), 1);
}

void TestInkhouse::closingSavesPendingChanges() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QString first = publisherIds(*db).first();
    forms::MessageRecorder messages;
    {
        FMain w(kInkhouse);
        QVERIFY(start(w));
        retype(w.txtCity, QStringLiteral("Reno"));
        w.mnuFileExit->trigger();
        QVERIFY(!w.isVisible());
        // Checked while the window object still exists, so it is closing the window that releases
        // the connection, not its destructor.
        QVERIFY(!db->openInThisProcess());
    }
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(publisherRow(*db, first).value(2), QStringLiteral("Reno"));
}

// Closing differs from a move: a move whose save fails stays on the row, but closing reports the
// error once and goes through, and what was typed is lost. The id used is taken, so the save
// cannot succeed, and the list of ids at the end must be unchanged.
void TestInkhouse::failedSaveAtCloseStillCloses() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w(kInkhouse);
    QVERIFY(start(w));
    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, ids[2]);
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(kErrorMessage.match(messages.requests()[0].text).hasMatch());
    QCOMPARE(publisherIds(*db), ids);
}

// Generates main(), which creates the application and runs the slots of the class. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestInkhouse)
#include "tst_inkhouse.moc"
