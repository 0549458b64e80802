/*
 * Drives the authors window the way a user does, with clicks and key strokes on its real controls,
 * and judges the outcome by the controls, by the recorded message boxes and conflict views, and by
 * rows read straight from the database. A typical test takes a database from PUBS_TEST_DATABASE,
 * sets up its recorders, calls start() to load and show a window, ticks Use Execute if the row
 * asks for it, selects an author, acts, and then compares stateOf() and authorRow() with the
 * expected values. The tests share no window or data, only the helpers and the author ids at the
 * top. Many expected values rest on the sample data, such as its 26 authors and the order in which
 * the list shows them. Most behaviours run once by recordset and once by statement, so a change to
 * one way of writing that the other does not follow shows up as a single failing row.
 */
#include "author_editor/frm_authors.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace pubs;
using LossPoint = pubs::testing::ConnectionLoss::Point;
using pubs::author_editor::frmAuthors;
using pubs::forms::click;
using pubs::forms::retype;

namespace {

// Authors of the sample data without titles, so they can be deleted and renamed.
const QString kWhitcombe = QStringLiteral("378-23-4479");
// Stands right after kWhitcombe in the list. Tests that delete Whitcombe expect this author to be
// selected next, so sample data that put another author between the two would break them.
const QString kYellowhorse = QStringLiteral("389-67-2230");
// Must not be among the sample authors: the insert tests expect the row count to rise by one, from
// 26 to 27, and a taken id would be refused as a duplicate key.
const QString kNewId = QStringLiteral("900-00-0001");

// What a failed write shows: "number - description" and CR LF per message. A server's
// description may hold line feeds of its own.
const QRegularExpression kErrorLines(QStringLiteral("\\A(-?\\d+ - [^\\r]+\\r\\n)+\\z"));

// The editor's state by its flags and its buttons, which must agree; "NoAuthor" when there is
// nothing to edit.
QString stateOf(const frmAuthors& w) {
    // Each row is one legal combination of the four values. Update is enabled exactly when the
    // editor is dirty, and a new author counts as dirty from the moment New is clicked. Viewing
    // and NoAuthor differ only in Delete, which is the one sign here that an author is there to
    // act on.
    const struct {
        const char* name;
        bool dirty, newAuthor, update, remove;
    } states[] = {
        {"Viewing", false, false, false, true},
        {"Editing", true, false, true, true},
        {"Adding", true, true, true, false},
        {"NoAuthor", false, false, false, false},
    };
    // All four values must match together. A dirty editor whose Update button is disabled matches
    // no row and falls through to the description below, so flags and buttons that disagree cannot
    // pass for a state.
    for (const auto& s : states)
        if (w.dirty() == s.dirty && w.newAuthor() == s.newAuthor &&
            w.cmdUpdate->isEnabled() == s.update && w.cmdDelete->isEnabled() == s.remove)
            return QString::fromLatin1(s.name);
    // The mixed state is returned as text instead of failing here, so that the caller's QCOMARE
    // prints which flag or button is out of step beside the state it expected.
    return QStringLiteral("dirty %1, new %2, Update %3, Delete %4")
        .arg(w.dirty())
        .arg(w.newAuthor())
        .arg(w.cmdUpdate->isEnabled())
        .arg(w.cmdDelete->isEnabled());
}

// Calls load() before show() because the load handler has to run before the window is first shown.
// The result tells only whether the window appeared: a load that fails still gives true, which
// unreachableDatabaseAtLoad() relies on. Tests that check the keyboard focus must also wait for
// the window to become active.
bool start(frmAuthors& w) {
    w.load();
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

// The key must still be in the list, since find() gives -1 for one that is not. In a dirty editor
// this click is also a save: the window tries to write the pending edits before it loads the
// clicked author.
void clickItem(frmAuthors& w, const QString& key) {
    forms::clickItem(*w.penroll, w.penroll->find(key));
}

// Clicking New first empties the boxes, so keyClicks(), which inserts at the cursor instead of
// replacing, leaves exactly these values. Address, city, state and zip stay empty and Contract
// stays ticked, as New sets it. Edits pending at the call are dropped, not saved.
void typeNewAuthor(frmAuthors& w, const QString& id) {
    click(w.cmdNew);
    QTest::keyClicks(w.txtId, id);
    QTest::keyClicks(w.txtFirstName, QStringLiteral("Ann"));
    QTest::keyClicks(w.txtLastName, QStringLiteral("Able"));
    QTest::keyClicks(w.txtPhone, QStringLiteral("212 555-0100"));
}

// The row as the server holds it, by column; empty when there is none.
QVariantMap authorRow(const testing::TestDatabase& db, const QString& id) {
    // Reads through a driver opened for this call, not through the window's connection, so the
    // result is what the database holds and not what the window remembers having written.
    auto driver = db.openDriver();
    auto st = driver->prepare(QStringLiteral(
        "select au_id, au_fname, au_lname, address, city, state, zip, phone, contract "
        "from authors where au_id = ?"));
    st->bind(0, id, sql::ParamType::Text);
    st->execute();
    QVariantMap row;
    // The id selects one row at most, so a single fetch is enough. When nothing is fetched the map
    // stays empty, and value() on it gives an invalid variant whose text is empty, so a caller's
    // comparison with a real value fails cleanly.
    if (st->fetch())
        for (int c = 0; c < st->columnCount(); ++c)
            row.insert(st->columnName(c), st->value(c));
    return row;
}

int authorCount(const testing::TestDatabase& db) {
    // A count without grouping returns one row even for an empty table, so taking the first column
    // of the first row also holds in noAuthorToShow(), where the count is 0.
    return db.query(QStringLiteral("select count(*) from authors")).first().first().toInt();
}

// The order matters to callers that index the result: 0 is the id, which
// failedSaveOnSelectionKeepsTheEdits() uses to find the row, and 4 is the city, which
// escapeDropsWhatIsNotSaved() uses. Contract is not a text box, so a test that cares about it has
// to check it separately.
QStringList boxTexts(const frmAuthors& w) {
    return {w.txtId->text(),   w.txtFirstName->text(), w.txtLastName->text(), w.txtAddress->text(),
            w.txtCity->text(), w.txtState->text(),     w.txtZip->text(),      w.txtPhone->text()};
}

}  // namespace

// Quillbench's window, through its class, on every engine: the user's clicks and keys go to the
// real controls, and what they did is read from the controls and the database.
class TestQuillbench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once, before the tests. A slot whose name ends in _data is not a test
    // of its own: it fills the table of the test with the same name, which then runs once per row.
    // Rename the two together, or QFETCH will find no data.
    void initTestCase();
    void controlsTabOrderAndCaptions();
    void startsWithTheFirstAuthorShown();
    void everyBoxAndContractMarkDirty_data();
    void everyBoxAndContractMarkDirty();
    void stateTransitions_data();
    void stateTransitions();
    void newStartsAnEmptyAuthorAndDropsPendingEdits();
    void aSaveByTheKeyboardLeavesTheFocusOnTheList_data();
    void aSaveByTheKeyboardLeavesTheFocusOnTheList();
    void insertByBothWaysGivesTheSameRow_data();
    void insertByBothWaysGivesTheSameRow();
    void changedIdIsWhatUpdateAndDeleteAddressNext_data();
    void changedIdIsWhatUpdateAndDeleteAddressNext();
    void recordsetWritesTheIdOnlyWhenChanged_data();
    void recordsetWritesTheIdOnlyWhenChanged();
    void failedSaveOnSelectionKeepsTheEdits_data();
    void failedSaveOnSelectionKeepsTheEdits();
    void refusedIdKeepsTheEditor_data();
    void refusedIdKeepsTheEditor();
    void twoProviderErrorsGiveTwoLines_data();
    void twoProviderErrorsGiveTwoLines();
    void rowDeletedElsewhere_data();
    void rowDeletedElsewhere();
    void selectedAuthorDeletedElsewhere_data();
    void selectedAuthorDeletedElsewhere();
    void clickAfterASaveThatDropsAStaleItem_data();
    void clickAfterASaveThatDropsAStaleItem();
    void changeElsewhereSinceShownIsKept_data();
    void changeElsewhereSinceShownIsKept();
    void conflictViewDecides_data();
    void conflictViewDecides();
    void refusedRecordsetUpdateShowsTheRowStoredThen();
    void awkwardValuesRoundTrip_data();
    void awkwardValuesRoundTrip();
    void noAuthorToShow();
    void unreachableDatabaseAtLoad();
    void lostConnectionKeepsTheAuthorShown_data();
    void lostConnectionKeepsTheAuthorShown();
    void closingDropsPendingEdits();
    void escapeDropsWhatIsNotSaved_data();
    void escapeDropsWhatIsNotSaved();
    void idOfARowDeletedElsewhereCanBeTakenAgain_data();
    void idOfARowDeletedElsewhereCanBeTakenAgain();
};

void TestQuillbench::initTestCase() {
    // The cast holds because QTEST_MAIN creates a QApplication in a widgets test. The name passed
    // here is the same as the title that the message box checks further down compare with.
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()),
                       QStringLiteral("Quillbench"), forms::CommandLine::Ignored);
}

// Neither loads the window nor opens a database, so whatever is checked here has to come from the
// constructor alone, including the disabled Update button and the two unticked check boxes.
void TestQuillbench::controlsTabOrderAndCaptions() {
    frmAuthors w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Authors"));
    // The form's size is given in twips, 1440 to the inch. At 96 dots per inch a pixel is 15
    // twips, which makes the window 7725 / 15 = 515 pixels wide and 6390 / 15 = 426 high.
    // Converting through the helpers keeps the check independent of the screen's resolution.
    QCOMPARE(w.size(), QSize(forms::twipsToPixelsX(7725), forms::twipsToPixelsY(6390)));
    // Made larger, the list takes the room; the boxes keep to the bottom edge, the buttons to
    // the bottom right corner.
    QCOMPARE(forms::followProblems(w, {300, 200},
                                   {{"penroll", forms::kGrows},
                                    {"txtId", forms::kFollowsBottom},
                                    {"chkContract", forms::kFollowsBottom},
                                    {"cmdNew", forms::kFollowsBottomRight},
                                    {"chkExecute", forms::kFollowsBottomRight}}),
             QStringList());

    QCOMPARE(forms::tabOrder(w.penroll),
             (QStringList{"penroll", "txtId", "txtFirstName", "txtLastName", "txtAddress", "txtCity",
                          "txtState", "txtZip", "txtPhone", "chkContract", "cmdNew", "cmdUpdate",
                          "cmdDelete", "chkExecute"}));
    const QStringList problems = forms::labelProblems(
        w, {{"txtId", "Id"},
            {"txtFirstName", "First"},
            {"txtLastName", "Last"},
            {"txtAddress", "Address"},
            {"txtCity", "City"},
            {"txtState", "State"},
            {"txtZip", "Zip Code"},
            {"txtPhone", "Phone"}});
    // The checking helpers return a list of problems, so an empty list is the pass, and a failure
    // prints all the problems at once and not just the first.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    const QStringList unnamed = forms::accessibilityProblems(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    QCOMPARE(forms::clippedCaptions({w.chkContract, w.cmdNew, w.cmdUpdate, w.cmdDelete, w.chkExecute}),
             QStringList());
    QVERIFY(!w.chkContract->isChecked());
    QVERIFY(!w.chkExecute->isChecked());
    QVERIFY(!w.cmdUpdate->isEnabled());
}

void TestQuillbench::startsWithTheFirstAuthorShown() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    QCOMPARE(w.penroll->count(), 26);
    QCOMPARE(w.penroll->selectedItem(), 0);
    // The expected values are looked up by the key of the first item, so the test does not depend
    // on which author comes first. A NULL column turns into empty text through toString(), which
    // is also what its box has to show.
    const QVariantMap row = authorRow(*db, w.penroll->key(0));
    QCOMPARE(boxTexts(w), (QStringList{row["au_id"].toString(), row["au_fname"].toString(),
                                       row["au_lname"].toString(), row["address"].toString(),
                                       row["city"].toString(), row["state"].toString(),
                                       row["zip"].toString(), row["phone"].toString()}));
    QCOMPARE(w.chkContract->isChecked(), row["contract"].toBool());
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QVERIFY(messages.requests().isEmpty());

    // Loading an author whose Contract differs from the one shown is not an edit either.
    clickItem(w, kWhitcombe);
    QVERIFY(!w.chkContract->isChecked());
    QCOMPARE(w.txtLastName->text(), QStringLiteral("Whitcombe"));
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
}

void TestQuillbench::everyBoxAndContractMarkDirty_data() {
    QTest::addColumn<QString>("control");
    for (const char* name : {"txtId", "txtFirstName", "txtLastName", "txtAddress", "txtCity",
                             "txtState", "txtZip", "txtPhone", "chkContract"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestQuillbench::everyBoxAndContractMarkDirty() {
    QFETCH(QString, control);
    PUBS_TEST_DATABASE(db);
    frmAuthors w;
    QVERIFY(start(w));
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    // The names in the table are object names. findChild() looks for a QLineEdit only, so for
    // chkContract, a check box, it gives null and the click in the other branch is used. One typed
    // character is enough to mark a text box as edited.
    if (auto* box = w.findChild<QLineEdit*>(control))
        QTest::keyClicks(box, QStringLiteral("9"));
    else
        click(w.chkContract);
    QCOMPARE(stateOf(w), QStringLiteral("Editing"));
}

// Viewing, Editing and Adding, each met by every action, by both ways of writing.
void TestQuillbench::stateTransitions_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("shownId");  // txtId afterwards
    QTest::addColumn<int>("authorsAdded");
    QTest::addColumn<int>("messages");

    // Read a row as: in this state, this action leads to that state, with this id in the box, so
    // many rows added and so many message boxes. For example, selecting Yellowhorse while Adding
    // first inserts the new author, so one row is added, and then shows Yellowhorse in Viewing.
    // New while Editing adds and writes nothing, because it drops the edits.
    const struct {
        const char* from;
        const char* action;
        const char* to;
        QString shownId;
        int authorsAdded;
        int messages;
    } cases[] = {
        {"Viewing", "edit", "Editing", kWhitcombe, 0, 0},
        {"Viewing", "new", "Adding", {}, 0, 0},
        {"Viewing", "save ok", "Viewing", kWhitcombe, 0, 0},  // Update is disabled
        {"Viewing", "save failed", "Editing", kWhitcombe, 0, 1},
        {"Viewing", "select", "Viewing", kYellowhorse, 0, 0},
        {"Viewing", "delete", "Viewing", kYellowhorse, -1, 0},
        {"Viewing", "Delete key on the list", "Viewing", kYellowhorse, -1, 0},  // no question either
        {"Viewing", "Delete key in a box", "Editing", kWhitcombe, 0, 0},  // the box's own key
        {"Editing", "edit", "Editing", kWhitcombe, 0, 0},
        {"Editing", "new", "Adding", {}, 0, 0},
        {"Editing", "save ok", "Viewing", kWhitcombe, 0, 0},
        {"Editing", "save failed", "Editing", kWhitcombe, 0, 1},
        {"Editing", "select", "Viewing", kYellowhorse, 0, 0},
        {"Editing", "delete", "Viewing", kYellowhorse, -1, 0},
        {"Editing", "Delete key on the list", "Viewing", kYellowhorse, -1, 0},
        {"Adding", "edit", "Adding", kNewId, 0, 0},
        {"Adding", "new", "Adding", {}, 0, 0},
        {"Adding", "save ok", "Viewing", kNewId, 1, 0},
        {"Adding", "save failed", "Adding", kNewId, 0, 1},
        {"Adding", "select", "Viewing", kYellowhorse, 1, 0},
        {"Adding", "delete", "Adding", kNewId, 0, 0},  // Delete is disabled
        {"Adding", "Delete key on the list", "Adding", kNewId, 0, 0},
    };
    // Each of the 22 cases runs by recordset and by statement, 44 rows in all, against the same
    // expected values: which way writes must make no difference to the states.
    for (bool useExecute : {false, true})
        for (const auto& c : cases)
            QTest::addRow("%s, %s, %s", c.from, c.action, useExecute ? "statement" : "recordset")
                << c.from << c.action << useExecute << c.to << c.shownId << c.authorsAdded
                << c.messages;
}

void TestQuillbench::stateTransitions() {
    QFETCH(QString, from);
    QFETCH(QString, action);
    QFETCH(bool, useExecute);
    QFETCH(QString, to);
    QFETCH(QString, shownId);
    QFETCH(int, authorsAdded);
    QFETCH(int, messages);
    PUBS_TEST_DATABASE(db);
    // Declared before the window, so it is in place while load() runs and is destroyed only after
    // the window is gone.
    forms::MessageRecorder recorder;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    if (from == QStringLiteral("Editing"))
        QTest::keyClicks(w.txtCity, QStringLiteral("x"));
    else if (from == QStringLiteral("Adding"))
        typeNewAuthor(w, kNewId);
    // Confirms the starting state before the action, so that a broken set-up is not mistaken for a
    // broken transition.
    QCOMPARE(stateOf(w), from);
    // Counted after the set-up, so the difference at the end belongs to the action alone. In the
    // Adding rows the new author is only typed at this point and not yet in the table.
    const int authorsBefore = authorCount(*db);

    if (action == QStringLiteral("edit")) {
        QTest::keyClicks(w.txtFirstName, QStringLiteral("y"));
    } else if (action == QStringLiteral("new")) {
        click(w.cmdNew);
    } else if (action == QStringLiteral("save ok")) {
        click(w.cmdUpdate);
    } else if (action == QStringLiteral("save failed")) {
        // The state column holds two characters, so these eight are refused. Retyping the box also
        // marks the editor dirty, which is why a failed save that starts from Viewing ends in
        // Editing: without the edit, Update would be disabled and nothing would be tried.
        retype(w.txtState, QStringLiteral("TOO LONG"));  // the server refuses it
        click(w.cmdUpdate);
    } else if (action == QStringLiteral("select")) {
        clickItem(w, kYellowhorse);
    } else if (action == QStringLiteral("delete")) {
        click(w.cmdDelete);
    } else if (action == QStringLiteral("Delete key on the list")) {
        // setFocus() gives a control the keyboard focus only in the active window, so the window
        // is activated and waited for first. The list must have the focus here, because the same
        // key means something else in a text box.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.penroll->setFocus();
        QTest::keyClick(w.penroll, Qt::Key_Delete);
    } else if (action == QStringLiteral("Delete key in a box")) {
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.txtCity->setFocus();
        // With the cursor in front of the text, Delete removes its first letter and so edits the
        // author. At the end of the text it would remove nothing, the state would stay Viewing,
        // and the row could not show that the key stayed with the box.
        w.txtCity->setCursorPosition(0);
        QTest::keyClick(w.txtCity, Qt::Key_Delete);
    }

    QCOMPARE(stateOf(w), to);
    QCOMPARE(w.txtId->text(), shownId);
    QCOMPARE(authorCount(*db) - authorsBefore, authorsAdded);
    QCOMPARE(recorder.requests().size(), messages);
    // Until a save or a load, the author being edited is the one shown before.
    QCOMPARE(w.currentId(), to == QStringLiteral("Viewing") ? shownId : kWhitcombe);
    // Only in Viewing must the list, the id box and the database name the same author. In the
    // other states the box may hold an id that is not stored yet, such as kNewId before its
    // insert.
    if (to == QStringLiteral("Viewing")) {
        QCOMPARE(w.penroll->key(w.penroll->selectedItem()), shownId);
        QCOMPARE(authorRow(*db, shownId).value("au_id").toString(), shownId);
    }
}

void TestQuillbench::newStartsAnEmptyAuthorAndDropsPendingEdits() {
    PUBS_TEST_DATABASE(db);
    frmAuthors w;
    QVERIFY(start(w));
    // hasFocus() is true only in the active window, so the focus check further down needs this
    // wait as well as the one in start().
    QVERIFY(QTest::qWaitForWindowActive(&w));
    clickItem(w, kWhitcombe);
    QTest::keyClicks(w.txtCity, QStringLiteral(" Port"));
    // New is the opposite of selecting another author: it throws the pending edits away without
    // trying to save them. That is why Whitcombe's city is still the plain Cambridge in the
    // database at the end, without the typed Port.
    click(w.cmdNew);
    QCOMPARE(boxTexts(w), QStringList(8, QString()));
    QVERIFY(w.chkContract->isChecked());
    QCOMPARE(w.penroll->selectedItem(), -1);
    QVERIFY(w.txtId->hasFocus());
    QCOMPARE(stateOf(w), QStringLiteral("Adding"));
    QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), QStringLiteral("Cambridge"));
}

void TestQuillbench::aSaveByTheKeyboardLeavesTheFocusOnTheList_data() {
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("update") << false;
    QTest::newRow("insert") << true;
}

// Update turns itself off once the author is saved; the focus goes back to the list, on that
// author, not on to Delete, which the next Space would press without a question.
void TestQuillbench::aSaveByTheKeyboardLeavesTheFocusOnTheList() {
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (newAuthor) {
        click(w.cmdNew);
        QTest::keyClicks(w.txtId, QStringLiteral("900-00-0001"));
        QTest::keyClicks(w.txtLastName, QStringLiteral("Keyes"));
    } else {
        // No author has been clicked in this branch, so the edit goes to the first one, which
        // load() selected.
        QTest::keyClicks(w.txtCity, QStringLiteral(" Port"));
    }
    // Pressing Space on the focused button is the case that matters. Qt moves the focus on when a
    // focused control is disabled, and Delete comes after Update in the tab order, so the window
    // has to put the focus on the list itself.
    w.cmdUpdate->setFocus();
    QTest::keyClick(w.cmdUpdate, Qt::Key_Space);
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QVERIFY2(w.penroll->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
    QCOMPARE(w.penroll->key(w.penroll->selectedItem()), w.currentId());
}

void TestQuillbench::insertByBothWaysGivesTheSameRow_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("contract");
    QTest::newRow("recordset, contract") << false << true;
    QTest::newRow("recordset, no contract") << false << false;
    QTest::newRow("statement, contract") << true << true;
    QTest::newRow("statement, no contract") << true << false;
}

// All the rows compare against the same literal values, so the recordset and the statement cannot
// differ in a column without one of them failing. Only Contract varies, and it is checked in both
// positions because the two ways may pass a Boolean differently.
void TestQuillbench::insertByBothWaysGivesTheSameRow() {
    QFETCH(bool, useExecute);
    QFETCH(bool, contract);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    typeNewAuthor(w, kNewId);
    QTest::keyClicks(w.txtAddress, QStringLiteral("1 Main St"));
    QTest::keyClicks(w.txtCity, QStringLiteral("Albany"));
    QTest::keyClicks(w.txtState, QStringLiteral("NY"));
    QTest::keyClicks(w.txtZip, QStringLiteral("12207"));
    // New ticks Contract, so one click unticks it. The rows with a contract leave it alone and so
    // check that default too.
    if (!contract)
        click(w.chkContract);
    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());

    const QVariantMap row = authorRow(*db, kNewId);
    QCOMPARE(row.value("au_fname").toString(), QStringLiteral("Ann"));
    QCOMPARE(row.value("au_lname").toString(), QStringLiteral("Able"));
    QCOMPARE(row.value("address").toString(), QStringLiteral("1 Main St"));
    QCOMPARE(row.value("city").toString(), QStringLiteral("Albany"));
    QCOMPARE(row.value("state").toString(), QStringLiteral("NY"));
    QCOMPARE(row.value("zip").toString(), QStringLiteral("12207"));
    QCOMPARE(row.value("phone").toString(), QStringLiteral("212 555-0100"));
    QCOMPARE(row.value("contract").toBool(), contract);

    // Appended at the end and selected, and the author the next Delete removes.
    const int item = w.penroll->count() - 1;
    QCOMPARE(w.penroll->key(item), kNewId);
    QCOMPARE(w.penroll->text(item), QStringLiteral("Able, Ann"));
    QCOMPARE(w.penroll->subItem(item, 2), QStringLiteral("Albany"));
    QCOMPARE(w.penroll->selectedItem(), item);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    // Deleting at once, with no selection in between, shows that the insert made the new author
    // the current one. The count goes from 26 to 27 and back to 26; had the window still held the
    // author shown before New, that row would be gone instead.
    click(w.cmdDelete);
    QVERIFY(authorRow(*db, kNewId).isEmpty());
    QCOMPARE(w.penroll->find(kNewId), -1);
    QCOMPARE(authorCount(*db), 26);
}

void TestQuillbench::changedIdIsWhatUpdateAndDeleteAddressNext_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::newRow("recordset") << false;
    QTest::newRow("statement") << true;
}

void TestQuillbench::changedIdIsWhatUpdateAndDeleteAddressNext() {
    QFETCH(bool, useExecute);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    // A rename changes the key of the item in place, so the same index is used for the checks
    // after each save.
    const int item = w.penroll->selectedItem();
    const QString changed = QStringLiteral("378-23-0000");
    retype(w.txtId, changed);
    click(w.cmdUpdate);
    QVERIFY(authorRow(*db, kWhitcombe).isEmpty());
    QCOMPARE(authorRow(*db, changed).value("au_lname").toString(), QStringLiteral("Whitcombe"));
    QCOMPARE(w.penroll->key(item), changed);

    // This second save must look for 378-23-0000, the id just written. If the window still
    // addressed the old id, it would find no row and the city would not change.
    retype(w.txtCity, QStringLiteral("Boston"));
    click(w.cmdUpdate);
    QCOMPARE(authorRow(*db, changed).value("city").toString(), QStringLiteral("Boston"));
    QCOMPARE(w.penroll->subItem(item, 2), QStringLiteral("Boston"));

    click(w.cmdDelete);
    QVERIFY(authorRow(*db, changed).isEmpty());
    QCOMPARE(w.penroll->find(changed), -1);
    // One less than the 26 sample authors: the rename replaced the row and left no copy under the
    // old id, and the delete then removed it.
    QCOMPARE(authorCount(*db), 25);
    QVERIFY(messages.requests().isEmpty());
}

// An UPDATE whose SET list names au_id fails, so the test sees which way assigns it.
void TestQuillbench::recordsetWritesTheIdOnlyWhenChanged_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("changeId");
    QTest::addColumn<bool>("idWritten");
    QTest::newRow("recordset, same id") << false << false << false;
    QTest::newRow("recordset, changed id") << false << true << true;
    QTest::newRow("statement, same id") << true << false << true;
}

void TestQuillbench::recordsetWritesTheIdOnlyWhenChanged() {
    QFETCH(bool, useExecute);
    QFETCH(bool, changeId);
    QFETCH(bool, idWritten);
    PUBS_TEST_DATABASE(db);
    // Put in place before start(), whose load() opens the connection that the window keeps. The
    // failure itself is armed only after loading, just before the update it is meant for.
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    // The pattern walks through the SET list one character at a time and stops where a where
    // clause begins. An update that sets only the city and names au_id after where does not match
    // and goes through, while one that assigns au_id in its SET list matches and fails. The
    // failure is thus a probe for the written columns, not an error case of its own.
    faults->failStatements(
        QRegularExpression(QStringLiteral("^\\s*update\\s+\\S+\\s+set\\s+(?:(?!\\swhere\\s).)*\\bau_id\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        testing::Faults::providerError({{1, QStringLiteral("au_id written")}}));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    // The edit of the city makes sure there is something to save in the row that keeps its id;
    // without it Update would be disabled and no statement would be sent at all.
    QTest::keyClicks(w.txtCity, QStringLiteral("x"));
    if (changeId)
        retype(w.txtId, QStringLiteral("378-23-0000"));
    click(w.cmdUpdate);
    // The recordset writes the id only when the box differs from the row, so the unchanged id
    // gives 0 failures. The statement always assigns the whole row, the id included, and gives 1
    // even when the id is the same.
    QCOMPARE(faults->thrown(), idWritten ? 1 : 0);
}

void TestQuillbench::failedSaveOnSelectionKeepsTheEdits_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::addColumn<QString>("column");  // of the box given a value too long
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("corrected");
    // Whether the message names the column on the server too: it does when no other value of
    // the row is longer than the limit.
    QTest::addColumn<bool>("namedByServer");
    QTest::newRow("edit, recordset") << false << false << "state" << 2 << "MA" << false;
    QTest::newRow("edit, statement") << true << false << "state" << 2 << "MA" << false;
    QTest::newRow("new, recordset") << false << true << "state" << 2 << "MA" << false;
    QTest::newRow("new, statement") << true << true << "state" << 2 << "MA" << false;
    // A limit of 40 is exceeded only by the last name of 41 letters, so the refusal can be tied to
    // its column. With the limit of 2 in the state rows, Whitcombe's city and most of the other
    // values are longer as well, so the column stays open when the server does not name it.
    QTest::newRow("last name, edit, recordset")
        << false << false << "au_lname" << 40 << "Whitcombe-Able" << true;
    QTest::newRow("last name, new, statement")
        << true << true << "au_lname" << 40 << "Whitcombe-Able" << true;
}

void TestQuillbench::failedSaveOnSelectionKeepsTheEdits() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    QFETCH(QString, column);
    QFETCH(int, maxLength);
    QFETCH(QString, corrected);
    QFETCH(bool, namedByServer);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    if (newAuthor)
        typeNewAuthor(w, kNewId);
    QLineEdit* box = column == QLatin1String("state") ? w.txtState : w.txtLastName;
    // One character more than the column takes: three for the state, 41 for the last name. This is
    // the smallest value that has to be refused.
    retype(box, QString(maxLength + 1, u'X'));
    const QStringList edits = boxTexts(w);
    const QString state = stateOf(w);
    // For an edit this is Whitcombe's stored row. For a new author no row has that id yet, so the
    // map is empty, and the same comparison after the refusal then shows that nothing was
    // inserted.
    const QVariantMap before = authorRow(*db, edits[0]);

    // Selecting another author tries to save first. The save is refused, so the selection must not
    // go ahead, or the edits would be overwritten by Yellowhorse's values.
    clickItem(w, kYellowhorse);
    QCOMPARE(messages.requests().size(), 1);
    const QString& text = messages.requests()[0].text;
    QVERIFY2(kErrorLines.match(text).hasMatch(), qPrintable(text));
    // It says what is allowed, and for which column, before the engine's own words.
    const bool server = testing::currentEngine() == testing::TestEngine::PostgreSQL;
    // PostgreSQL reports a value that is too long without naming the column, so the column is
    // expected there only where the limit points to a single value. The other engine's message
    // quotes the failed check with its column, so the column is always expected there. The
    // engine's own words follow in parentheses.
    QVERIFY2(text.contains(
                 QStringLiteral(" - ") +
                 sql::refusal::tooLong(!server || namedByServer ? column : QString(), maxLength) +
                 QStringLiteral(" (")),
             qPrintable(text));
    QVERIFY2(
        text.contains(
            server ? QStringLiteral("value too long for type character varying(%1)").arg(maxLength)
                   : QStringLiteral("CHECK constraint failed: length(%1) <= %2")
                         .arg(column)
                         .arg(maxLength)),
        qPrintable(text));
    QCOMPARE(authorRow(*db, edits[0]), before);
    // Back on the author being edited; for a new one, the author shown before New.
    QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kWhitcombe);
    QCOMPARE(boxTexts(w), edits);
    QCOMPARE(stateOf(w), state);

    // Corrected, the same edits save.
    retype(box, corrected);
    // The other boxes are not typed again, so this save also proves that the refusal left them
    // intact. The message count stays at the one from the first attempt.
    click(w.cmdUpdate);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QCOMPARE(authorRow(*db, edits[0]).value(column).toString(), corrected);
}

void TestQuillbench::refusedIdKeepsTheEditor_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("duplicate id, recordset") << false << true;
    QTest::newRow("duplicate id, statement") << true << true;
    QTest::newRow("changed id collides, recordset") << false << false;
    QTest::newRow("changed id collides, statement") << true << false;
}

void TestQuillbench::refusedIdKeepsTheEditor() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    if (newAuthor)
        typeNewAuthor(w, kYellowhorse);
    else
        retype(w.txtId, kYellowhorse);
    const QStringList edits = boxTexts(w);
    const QString state = stateOf(w);
    // Kept to show that the author who already owns the id was not overwritten. A save that
    // updated the existing row in place of reporting the duplicate would pass the message checks
    // but not this one.
    const QVariantMap yellowhorse = authorRow(*db, kYellowhorse);

    click(w.cmdUpdate);
    QCOMPARE(messages.requests().size(), 1);
    const forms::MessageRequest& box = messages.requests()[0];
    QVERIFY2(kErrorLines.match(box.text).hasMatch(), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral(" - A row with this au_id already exists")),
             qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("Quillbench"));
    QCOMPARE(box.icon, forms::Icon::None);
    QCOMPARE(box.buttons, forms::Buttons::Ok);
    QCOMPARE(stateOf(w), state);
    QCOMPARE(boxTexts(w), edits);
    QCOMPARE(authorRow(*db, kYellowhorse), yellowhorse);
    QCOMPARE(authorRow(*db, kWhitcombe).value("au_lname").toString(), QStringLiteral("Whitcombe"));
    QCOMPARE(w.penroll->count(), 26);

    // An unused id is all that was needed, so the same edits now save. The last name tells which
    // row was written: Able for the author typed with New, Whitcombe for the one renamed.
    retype(w.txtId, QStringLiteral("900-00-0002"));
    click(w.cmdUpdate);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QCOMPARE(authorRow(*db, QStringLiteral("900-00-0002")).value("au_lname").toString(),
             newAuthor ? QStringLiteral("Able") : QStringLiteral("Whitcombe"));
}

void TestQuillbench::twoProviderErrorsGiveTwoLines_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("insert, recordset") << false << true;
    QTest::newRow("insert, statement") << true << true;
    QTest::newRow("update, recordset") << false << false;
    QTest::newRow("update, statement") << true << false;
}

void TestQuillbench::twoProviderErrorsGiveTwoLines() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    // Matches only the statements that write to authors. The optional character before the table
    // name allows for a quoted name. Reads do not match, so the recordset can still fetch its row
    // and the failure comes at the write itself.
    faults->failStatements(
        QRegularExpression(QStringLiteral("^\\s*(insert\\s+into|update)\\s+\\W?authors\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        testing::Faults::providerError(
            {{-2147217873, QStringLiteral("Violation of PRIMARY KEY constraint 'UPKCL_auidind'.")},
             {3621, QStringLiteral("The statement has been terminated.")}}));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    if (newAuthor)
        typeNewAuthor(w, kNewId);
    else
        QTest::keyClicks(w.txtCity, QStringLiteral("x"));
    const QString state = stateOf(w);
    click(w.cmdUpdate);

    // One failure means the save was tried once: the window does not quietly repeat a refused
    // write, by the same way or by the other.
    QCOMPARE(faults->thrown(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const forms::MessageRequest& box = messages.requests()[0];
    // Each provider error becomes a line of its own, in the order in which they were raised, and
    // the last line ends in CR LF too. Numbers are shown as signed decimals.
    QCOMPARE(box.text, QStringLiteral("-2147217873 - Violation of PRIMARY KEY constraint "
                                      "'UPKCL_auidind'.\r\n"
                                      "3621 - The statement has been terminated.\r\n"));
    QCOMPARE(box.title, QStringLiteral("Quillbench"));
    QCOMPARE(box.icon, forms::Icon::None);
    QCOMPARE(box.buttons, forms::Buttons::Ok);
    QCOMPARE(stateOf(w), state);
}

// The author's row goes behind the editor's back; what each way then does.
void TestQuillbench::rowDeletedElsewhere_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("refusal");  // how the conflict view's text starts; empty for none
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("shownId");
    QTest::addColumn<bool>("itemKept");

    // The recordset finds no row and reading its au_id fails in the object model itself: the
    // connection's collection is empty, so the refusal is that failure's own. Cancelled, the
    // edits stay.
    QTest::newRow("update, recordset")
        << false << false
        << QStringLiteral("-2146825267 - Either BOF or EOF is True, or the current record has been "
                          "deleted. Requested operation requires a current record.\r\n")
        << QStringLiteral("Editing") << kWhitcombe << true;
    // The statement changes no row, which is the optimistic recordset's refusal. Cancelled, the
    // item goes and the edits stay as a new author.
    QTest::newRow("update, statement")
        << true << false << QStringLiteral("-2147217864 - Row cannot be located for updating.")
        << QStringLiteral("Adding") << kWhitcombe << false;
    QTest::newRow("delete, recordset") << false << true << QString() << QStringLiteral("Viewing")
                                       << kYellowhorse << false;
    QTest::newRow("delete, statement") << true << true << QString() << QStringLiteral("Viewing")
                                       << kYellowhorse << false;
}

void TestQuillbench::rowDeletedElsewhere() {
    QFETCH(bool, useExecute);
    QFETCH(bool, deleting);
    QFETCH(QString, refusal);
    QFETCH(QString, to);
    QFETCH(QString, shownId);
    QFETCH(bool, itemKept);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    // No answer is queued, and the expected states are those of a cancelled view.
    forms::ConflictResponder conflicts;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    const int item = w.penroll->selectedItem();
    if (!deleting)
        retype(w.txtCity, QStringLiteral("Boston"));
    // The row goes only after the window has read it and the edit is typed, so the window still
    // believes in it when the button is clicked.
    db->execute(QStringLiteral("delete from authors where au_id = '378-23-4479'"));

    click(deleting ? w.cmdDelete : w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(conflicts.shown().isEmpty());
    } else {
        QCOMPARE(conflicts.shown().size(), 1);
        QVERIFY2(conflicts.shown()[0].refusal.startsWith(refusal), qPrintable(conflicts.shown()[0].refusal));
        // A line of the view holds the field's caption, the value as shown, the value as typed and
        // the value stored now. With the row gone, the last one reads (deleted). Only the city was
        // edited, so it has the only line.
        QCOMPARE(conflicts.shown()[0].lines,
                 (QList<QStringList>{{"City", "Cambridge", "Boston", "(deleted)"}}));
    }
    QCOMPARE(stateOf(w), to);
    QCOMPARE(w.txtId->text(), shownId);
    QCOMPARE(w.penroll->find(kWhitcombe) >= 0, itemKept);
    if (itemKept) {
        QCOMPARE(w.penroll->subItem(item, 2), QStringLiteral("Cambridge"));
    } else if (!deleting) {
        // The edits were kept: Update adds the author again.
        QCOMPARE(w.txtCity->text(), QStringLiteral("Boston"));
        QCOMPARE(w.penroll->selectedItem(), -1);
        // The edits are held as a new author by now, so this Update inserts them under the old id.
        // It finds nothing to conflict with, and the number of views stays at one.
        click(w.cmdUpdate);
        QVERIFY(messages.requests().isEmpty());
        QCOMPARE(conflicts.shown().size(), 1);
        QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
        QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), QStringLiteral("Boston"));
        QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kWhitcombe);
    }
}

// The author the list selects next was deleted by another user: after a delete, or when the
// user picks it, the boxes show no author and no command acts on the vanished one.
void TestQuillbench::selectedAuthorDeletedElsewhere_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("useExecute");
    QTest::newRow("delete, recordset") << QStringLiteral("delete") << false;
    QTest::newRow("delete, statement") << QStringLiteral("delete") << true;
    QTest::newRow("select") << QStringLiteral("select") << true;
}

void TestQuillbench::selectedAuthorDeletedElsewhere() {
    QFETCH(QString, action);
    QFETCH(bool, useExecute);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    // Removes the neighbour of the selected author. Deleting Whitcombe makes the list move on to
    // Yellowhorse, and picking Yellowhorse asks for the same row directly, so both actions end at
    // an author that no longer exists.
    db->execute(QStringLiteral("delete from authors where au_id = '389-67-2230'"));

    if (action == QStringLiteral("delete"))
        click(w.cmdDelete);
    else
        clickItem(w, kYellowhorse);
    QCOMPARE(stateOf(w), QStringLiteral("NoAuthor"));
    QCOMPARE(boxTexts(w), QStringList(8, QString()));
    QCOMPARE(w.penroll->selectedItem(), -1);
    QCOMPARE(w.penroll->find(kYellowhorse), -1);
    QCOMPARE(w.penroll->find(kWhitcombe) >= 0, action == QStringLiteral("select"));
    // The other user's delete leaves 25 of the 26 authors. The window's own delete of Whitcombe
    // makes it 24, while a mere selection removes nothing.
    QCOMPARE(authorCount(*db), action == QStringLiteral("select") ? 25 : 24);

    // Nothing to delete or update until an author is picked; then it is the one shown.
    click(w.cmdDelete);
    // Both buttons are disabled in this state, so neither click may reach the database. An id kept
    // from the vanished or the previous author would show up as a changed count.
    click(w.cmdUpdate);
    QCOMPARE(authorCount(*db), action == QStringLiteral("select") ? 25 : 24);
    clickItem(w, QStringLiteral("395-08-8814"));
    QCOMPARE(w.txtLastName->text(), QStringLiteral("Zielińska"));
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QVERIFY(messages.requests().isEmpty());
}

// The save that a click runs first drops the stale item of an author deleted elsewhere, above
// the clicked one; the author loaded is still the one clicked.
void TestQuillbench::clickAfterASaveThatDropsAStaleItem_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("new, recordset") << false << true;
    QTest::newRow("new, statement") << true << true;
    QTest::newRow("renamed, recordset") << false << false;
    QTest::newRow("renamed, statement") << true << false;
}

void TestQuillbench::clickAfterASaveThatDropsAStaleItem() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    // The row is gone from the database while its item stays in the list, so the id is free to be
    // taken again although the list still shows it.
    db->execute(QStringLiteral("delete from authors where au_id = '378-23-4479'"));
    if (newAuthor) {
        typeNewAuthor(w, kWhitcombe);
    } else {
        clickItem(w, QStringLiteral("395-08-8814"));
        retype(w.txtId, kWhitcombe);
    }
    // The stale item has to be above the clicked one for the test to mean anything. When the save
    // removes it, the items below move up by one, and a position remembered from before the save
    // would then point to the author after Yellowhorse.
    QVERIFY(w.penroll->find(kWhitcombe) < w.penroll->find(kYellowhorse));

    clickItem(w, kYellowhorse);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(w.txtId->text(), kYellowhorse);
    QCOMPARE(w.txtLastName->text(), QStringLiteral("Yellowhorse"));
    QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kYellowhorse);
    QCOMPARE(w.currentId(), kYellowhorse);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QCOMPARE(authorRow(*db, kWhitcombe).value("au_lname").toString(),
             newAuthor ? QStringLiteral("Able") : QStringLiteral("Zielińska"));
}

// Another user changes the shown author's row before this user saves: the save writes nothing,
// the conflict view shows the user's edit beside the row as stored now, Cancel keeps the edits,
// and selecting the author again shows the other's values.
void TestQuillbench::changeElsewhereSinceShownIsKept_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("otherChange");  // the other user's SET list; empty for none
    QTest::addColumn<bool>("refused");

    const QString fairweather = QStringLiteral("189-21-9052");  // no address (NULL)
    // The last two cases must not be refused. The comparison goes by values, so an update that
    // writes the same phone and city back is no conflict, and an address that is NULL in the
    // database but empty in its box must not count as a change.
    const struct {
        const char* name;
        QString id;
        const char* otherChange;
        bool refused;
    } cases[] = {
        {"phone", kWhitcombe, "phone = '617 555-0000'", true},
        {"contract", kWhitcombe, "contract = not contract", true},
        {"address to NULL", kWhitcombe, "address = null", true},
        {"city and phone", kWhitcombe, "city = 'Salem', phone = '617 555-0000'", true},
        {"same values written", kWhitcombe, "phone = phone, city = city", false},
        {"NULL address, no change", fairweather, "", false},
    };
    for (bool useExecute : {false, true})
        for (const auto& c : cases)
            QTest::addRow("%s, %s", c.name, useExecute ? "statement" : "recordset")
                << useExecute << c.id << QString::fromLatin1(c.otherChange) << c.refused;
}

void TestQuillbench::changeElsewhereSinceShownIsKept() {
    QFETCH(bool, useExecute);
    QFETCH(QString, id);
    QFETCH(QString, otherChange);
    QFETCH(bool, refused);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, id);
    retype(w.txtCity, QStringLiteral("Boston"));
    const QStringList edits = boxTexts(w);
    // Without a change there is nothing to put in the SET list, and the statement would not parse,
    // so the row with the untouched author skips it.
    if (!otherChange.isEmpty())
        db->execute(QStringLiteral("update authors set %1 where au_id = '%2'").arg(otherChange, id));
    const QVariantMap theirs = authorRow(*db, id);

    // Taken from the list before the save, because the view has to show the city as it was read,
    // and a successful save rewrites this column.
    const QString cityRead = w.penroll->subItem(w.penroll->selectedItem(), 2);
    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());
    if (!refused) {
        QVERIFY(conflicts.shown().isEmpty());
        QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
        QCOMPARE(authorRow(*db, id).value("city").toString(), QStringLiteral("Boston"));
        // The row as written is the one the next save expects.
        retype(w.txtZip, QStringLiteral("02101"));
        click(w.cmdUpdate);
        QVERIFY(conflicts.shown().isEmpty());
        QCOMPARE(authorRow(*db, id).value("zip").toString(), QStringLiteral("02101"));
        return;
    }
    QCOMPARE(conflicts.shown().size(), 1);
    // The view lists the fields this user edited, not those the other user changed. When only the
    // phone changed elsewhere, the line is City, Cambridge, Boston, Cambridge: the stored city is
    // as before, yet the save was refused because the whole row is compared.
    QCOMPARE(conflicts.shown()[0].lines,
             (QList<QStringList>{{"City", cityRead, "Boston", theirs.value("city").toString()}}));
    QCOMPARE(authorRow(*db, id), theirs);
    QCOMPARE(boxTexts(w), edits);
    QCOMPARE(stateOf(w), QStringLiteral("Editing"));

    // Selecting the author again does not try the refused save again: it shows their values.
    // The shown author is selected again by a click, or (the statement's rows) by Space.
    if (useExecute)
        QTest::keyClick(w.penroll, Qt::Key_Space);
    else
        clickItem(w, id);
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QCOMPARE(w.txtCity->text(), theirs.value("city").toString());
    QCOMPARE(w.txtPhone->text(), theirs.value("phone").toString());
    QCOMPARE(w.txtAddress->text(), theirs.value("address").toString());
    QCOMPARE(w.chkContract->isChecked(), theirs.value("contract").toBool());
    // Selecting the author again took the other user's row as the new basis, so the same edit now
    // fits what is stored and saves without a view, and their change of the phone survives it.
    retype(w.txtCity, QStringLiteral("Boston"));
    click(w.cmdUpdate);
    QCOMPARE(conflicts.shown().size(), 1);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(authorRow(*db, id).value("city").toString(), QStringLiteral("Boston"));
    QCOMPARE(authorRow(*db, id).value("phone"), theirs.value("phone"));
}

// Another user changes or deletes the author between the selection and Update, which edited the
// city: what the conflict view shows for the city, and what each answer writes and shows. A
// third change while the view is up is refused again, and the view comes back with it.
void TestQuillbench::conflictViewDecides_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<QString>("theirs");           // the other user's SET list, or "delete"
    QTest::addColumn<QStringList>("answers");      // keep, keep after a third change, take, cancel
    QTest::addColumn<QList<QStringList>>("shown");  // the city's line in each view
    QTest::addColumn<QStringList>("stored");       // city and phone as stored at the end
    QTest::addColumn<QString>("boxCity");
    QTest::addColumn<QString>("state");

    const QStringList salem{"City", "Cambridge", "Boston", "Salem"};
    const QStringList theirCity = {"city = 'Salem'"};
    const QString theirPhone = QStringLiteral("phone = '617 555-0000'");
    // Both ways of writing must show the same lines and end in the same row for each answer,
    // although they detect the conflict by different means.
    for (const bool useExecute : {false, true}) {
        const char* way = useExecute ? "statement" : "recordset";
        QTest::addRow("keep mine over their city, %s", way)
            << useExecute << theirCity[0] << QStringList{"keep"} << QList<QStringList>{salem}
            << QStringList{"Boston", "617 555-0188"} << "Boston" << "Viewing";
        // The stored city is unchanged in this view, but the phone is not. Keeping the edits
        // writes Boston together with the stored phone: fields the user did not edit take the
        // values stored now, not the ones first shown.
        QTest::addRow("keep mine over their phone, %s", way)
            << useExecute << theirPhone << QStringList{"keep"}
            << QList<QStringList>{{"City", "Cambridge", "Boston", "Cambridge"}}
            << QStringList{"Boston", "617 555-0000"} << "Boston" << "Viewing";
        // The first view shows Salem as stored. While it is up the city becomes Lynn, so writing
        // over Salem is refused and a second view opens, with Salem now as the value shown and
        // Lynn as the one stored. Only the second answer, with no further change behind it, writes
        // Boston.
        QTest::addRow("keep mine after a third change, %s", way)
            << useExecute << theirCity[0] << QStringList{"keep after a third change", "keep"}
            << QList<QStringList>{salem, {"City", "Salem", "Boston", "Lynn"}}
            << QStringList{"Boston", "617 555-0188"} << "Boston" << "Viewing";
        QTest::addRow("take theirs, %s", way)
            << useExecute << theirCity[0] << QStringList{"take"} << QList<QStringList>{salem}
            << QStringList{"Salem", "617 555-0188"} << "Salem" << "Viewing";
        QTest::addRow("cancel, %s", way)
            << useExecute << theirCity[0] << QStringList{"cancel"} << QList<QStringList>{salem}
            << QStringList{"Salem", "617 555-0188"} << "Boston" << "Editing";
        // Taking the stored row of a deleted author leaves nothing to show: the boxes are emptied,
        // the item goes, and no city or phone is stored, hence the empty list.
        QTest::addRow("take theirs of a deleted author, %s", way)
            << useExecute << "delete" << QStringList{"take"}
            << QList<QStringList>{{"City", "Cambridge", "Boston", "(deleted)"}} << QStringList{} << ""
            << "NoAuthor";
    }
}

void TestQuillbench::conflictViewDecides() {
    QFETCH(bool, useExecute);
    QFETCH(QString, theirs);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, shown);
    QFETCH(QStringList, stored);
    QFETCH(QString, boxCity);
    QFETCH(QString, state);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    const auto city = [&] { return authorRow(*db, kWhitcombe).value("city").toString(); };
    QStringList storedWhileAsked;  // the city as stored while each view is up
    // The first callback makes the third change, which sets the city to Lynn. The second notes the
    // stored city while a view is open, for the check further down that no edit is written before
    // the user has answered.
    conflicts.queueAnswers(
        answers, [&] { db->execute(QStringLiteral("update authors set city = 'Lynn' where au_id = '378-23-4479'")); },
        [&] { storedWhileAsked.append(city()); });
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    retype(w.txtCity, QStringLiteral("Boston"));
    db->execute(theirs == u"delete" ? QStringLiteral("delete from authors where au_id = '378-23-4479'")
                                    : QStringLiteral("update authors set %1 where au_id = '378-23-4479'").arg(theirs));

    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(conflicts.linesOf(QStringLiteral("City")), shown);
    for (const forms::ShownConflict& view : conflicts.shown())
        QCOMPARE(view.lines.size(), 1);  // the city alone was edited
    // The rows with a deleted author are left out because the two ways word that refusal
    // differently, as rowDeletedElsewhere() shows.
    if (theirs != u"delete")
        QCOMPARE(conflicts.shown()[0].refusal,
                 QStringLiteral("-2147217864 - Row cannot be located for updating. Some values may have "
                                "been changed since it was last read.\r\n"));
    // Nothing of the user's was written while a view was up.
    for (const QString& asked : storedWhileAsked)
        QVERIFY2(asked != u"Boston", qPrintable(asked));
    const QVariantMap row = authorRow(*db, kWhitcombe);
    const QStringList storedNow =
        row.isEmpty() ? QStringList() : QStringList{row.value("city").toString(), row.value("phone").toString()};
    QCOMPARE(storedNow, stored);
    QCOMPARE(w.txtCity->text(), boxCity);
    QCOMPARE(stateOf(w), state);
    if (state == u"Viewing") {
        // The phone box shows what was written, and the list the author as the boxes show it.
        QCOMPARE(w.txtPhone->text(), stored[1]);
        QCOMPARE(w.penroll->subItem(w.penroll->find(kWhitcombe), 2), boxCity);
    }
    if (state == u"NoAuthor")
        QCOMPARE(w.penroll->find(kWhitcombe), -1);
}

// The recordset way reads the row and finds it as shown; another user's change comes before its
// Update, which the object model refuses: the view shows the row as the refusal found it stored.
void TestQuillbench::refusedRecordsetUpdateShowsTheRowStoredThen() {
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    // A single answer for a single view. If keeping the edits were refused once more, a second
    // view would open and the count below would give it away.
    conflicts.queue(forms::ConflictAnswer::KeepMine);
    frmAuthors w;
    QVERIFY(start(w));
    clickItem(w, kWhitcombe);
    retype(w.txtCity, QStringLiteral("Boston"));
    bool changed = false;
    // The pattern is case sensitive and fits the statement the recordset sends, not the lower-case
    // update this callback runs. The change is made the first time only: std::exchange() returns
    // the old value, false, and sets it to true. Otherwise the write that follows Keep mine would
    // meet yet another change and be refused again.
    faults->interceptStatements(QRegularExpression(QStringLiteral("^UPDATE authors SET")), [&] {
        if (!std::exchange(changed, true))
            db->execute(QStringLiteral("update authors set city = 'Salem', phone = '617 555-0000' "
                                       "where au_id = '378-23-4479'"));
    });
    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(conflicts.shown()[0].lines, (QList<QStringList>{{"City", "Cambridge", "Boston", "Salem"}}));
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), QStringLiteral("Boston"));
    // The phone was not edited here, so the other user's number has to survive the write that puts
    // Boston over their Salem.
    QCOMPARE(authorRow(*db, kWhitcombe).value("phone").toString(), QStringLiteral("617 555-0000"));
}

void TestQuillbench::awkwardValuesRoundTrip_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("update, recordset") << false << false;
    QTest::newRow("update, statement") << true << false;
    QTest::newRow("insert, recordset") << false << true;
    QTest::newRow("insert, statement") << true << true;
}

void TestQuillbench::awkwardValuesRoundTrip() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    clickItem(w, kWhitcombe);
    const QString id = newAuthor ? kNewId : kWhitcombe;
    if (newAuthor)
        typeNewAuthor(w, kNewId);
    // The quotes, the semicolon and the two hyphens would each end or cut short a value pasted
    // into the text of a statement, and the accented letters test the encoding on the way there
    // and back.
    const QString last = QStringLiteral("O'Brien \"Bo\"; --");
    const QString first = QStringLiteral("Zoë Ñ'a");
    const QString address = QStringLiteral("1 Rue de l'Église; \"B\"");
    const QString city = QStringLiteral("Kraków");
    retype(w.txtLastName, last);
    retype(w.txtFirstName, first);
    retype(w.txtAddress, address);
    retype(w.txtCity, city);
    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());

    const QVariantMap row = authorRow(*db, id);
    QCOMPARE(row.value("au_lname").toString(), last);
    QCOMPARE(row.value("au_fname").toString(), first);
    QCOMPARE(row.value("address").toString(), address);
    QCOMPARE(row.value("city").toString(), city);
    const int item = w.penroll->find(id);
    QCOMPARE(w.penroll->text(item), last + QStringLiteral(", ") + first);

    // Read back from the server into the boxes.
    clickItem(w, kYellowhorse);
    clickItem(w, id);
    QCOMPARE(w.txtLastName->text(), last);
    QCOMPARE(w.txtFirstName->text(), first);
    QCOMPARE(w.txtAddress->text(), address);
    QCOMPARE(w.txtCity->text(), city);
    QCOMPARE(authorCount(*db), newAuthor ? 27 : 26);
}

void TestQuillbench::noAuthorToShow() {
    // Creates the tables without the sample authors, so load() finds an empty list and has no
    // first author to select.
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    QCOMPARE(w.penroll->count(), 0);
    QCOMPARE(stateOf(w), QStringLiteral("NoAuthor"));
    QCOMPARE(boxTexts(w), QStringList(8, QString()));
    QVERIFY(!w.txtId->isEnabled());

    // The boxes were empty already, so New itself must bring Update on.
    click(w.cmdNew);
    QCOMPARE(stateOf(w), QStringLiteral("Adding"));
    QVERIFY(w.txtId->isEnabled());
    typeNewAuthor(w, kNewId);
    click(w.cmdUpdate);
    QCOMPARE(w.penroll->count(), 1);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));

    // Deleting the last author leaves nothing to edit until New, which takes Delete's focus
    // (rather than Use Execute, which the next Space would tick).
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cmdDelete->setFocus();
    QTest::keyClick(w.cmdDelete, Qt::Key_Space);
    QVERIFY2(w.cmdNew->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
    QCOMPARE(w.penroll->count(), 0);
    QCOMPARE(authorCount(*db), 0);
    QCOMPARE(stateOf(w), QStringLiteral("NoAuthor"));
    QCOMPARE(boxTexts(w), QStringList(8, QString()));
    QVERIFY(!w.txtId->isEnabled());
    // The box is disabled, so the key must not change its text or mark the editor dirty. If it
    // did, Update would be enabled with no author behind it.
    QTest::keyClicks(w.txtId, QStringLiteral("1"));
    QCOMPARE(stateOf(w), QStringLiteral("NoAuthor"));
    click(w.cmdNew);
    QCOMPARE(stateOf(w), QStringLiteral("Adding"));
    QVERIFY(messages.requests().isEmpty());
}

void TestQuillbench::unreachableDatabaseAtLoad() {
    PUBS_TEST_DATABASE(db);
    // The configuration is replaced before the window exists, so load() reads the changed one. It
    // names a database file in a folder that is not there, which makes opening the connection
    // fail.
    QFile conf(QDir(db->homePath()).filePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("[server]\nprovider=SQLite\nlocation=" + QFile::encodeName(db->homePath()) +
               "/no/such/folder/pubs.db\n");
    conf.close();
    forms::MessageRecorder messages;
    frmAuthors w;
    // start() succeeds although the load fails: the window reports the error in a message box and
    // still comes up, empty and in the NoAuthor state.
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(kErrorLines.match(messages.requests()[0].text).hasMatch(),
             qPrintable(messages.requests()[0].text));
    QVERIFY(messages.requests()[0].text.contains(QStringLiteral("folder does not exist")));
    QCOMPARE(messages.requests()[0].title, QStringLiteral("Quillbench"));
    QCOMPARE(w.penroll->count(), 0);
    QCOMPARE(stateOf(w), QStringLiteral("NoAuthor"));

    // Saving on the closed connection fails in the object model; the box still says why.
    typeNewAuthor(w, kNewId);
    click(w.cmdUpdate);
    QCOMPARE(messages.requests().size(), 2);
    QVERIFY2(kErrorLines.match(messages.requests()[1].text).hasMatch(),
             qPrintable(messages.requests()[1].text));
    // The typed author is kept after the failed save, so the state is still Adding and the user
    // loses nothing by trying.
    QCOMPARE(stateOf(w), QStringLiteral("Adding"));
}

void TestQuillbench::lostConnectionKeepsTheAuthorShown_data() {
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<QString>("command");  // select another author, update the one shown, add one
    QTest::addColumn<bool>("byStatement");
    QTest::addColumn<QString>("statement");  // of the command, where the loss comes in its middle
    QTest::newRow("select, between commands") << LossPoint::BetweenCommands << "select" << false << "";
    QTest::newRow("Update by recordset, between commands") << LossPoint::BetweenCommands << "update" << false << "";
    QTest::newRow("Update by recordset, as the update is sent")
        << LossPoint::InCommand << "update" << false << "^update authors";
    QTest::newRow("Update by statement, while the server runs it")
        << LossPoint::WhileServerRuns << "update" << true << "^update authors";
    QTest::newRow("New by recordset, while the server runs the insert")
        << LossPoint::WhileServerRuns << "insert" << false << "^insert into authors";
    QTest::newRow("New by statement, as the insert is sent")
        << LossPoint::InCommand << "insert" << true << "^insert into authors";
}

// The server ends the window's session. The command that meets it says so in the program's
// error lines, writes nothing and leaves the author, the edits and the state as they were;
// the same command again connects anew and does its work once.
void TestQuillbench::lostConnectionKeepsTheAuthorShown() {
    QFETCH(LossPoint, point);
    QFETCH(QString, command);
    QFETCH(bool, byStatement);
    QFETCH(QString, statement);
    PUBS_TEST_DATABASE(db);
    testing::ConnectionLoss loss(*db, point);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    clickItem(w, kWhitcombe);
    w.chkExecute->setChecked(byStatement);
    if (command == QLatin1String("update"))
        retype(w.txtCity, QStringLiteral("Boston"));
    if (command == QLatin1String("insert"))
        typeNewAuthor(w, kNewId);
    // The same command is run twice without touching the window in between: the first run meets
    // the lost connection, the second has to succeed from what the window has kept.
    const auto run = [&] {
        if (command == QLatin1String("select"))
            clickItem(w, kYellowhorse);
        else
            click(w.cmdUpdate);
    };
    // What must not change is recorded before the loss is set up, so that reading it cannot be
    // what meets the loss.
    const QVariantMap whitcombe = authorRow(*db, kWhitcombe);
    const int authors = authorCount(*db);
    const QStringList boxes = boxTexts(w);
    const QString state = stateOf(w);
    loss.sleepOnServer(QStringLiteral("authors"));
    loss.endSession(QRegularExpression(statement, QRegularExpression::CaseInsensitiveOption));

    run();
    QCOMPARE(loss.ended(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const QString lost = messages.requests()[0].text;
    QVERIFY2(kErrorLines.match(lost).hasMatch() && lost.contains(QLatin1String("The next try connects anew")),
             qPrintable(lost));
    // For a selection this means the boxes still show Whitcombe, and the list has to go back to
    // him as well, although the click was on Yellowhorse.
    QCOMPARE(boxTexts(w), boxes);
    QCOMPARE(stateOf(w), state);
    QCOMPARE(authorRow(*db, kWhitcombe), whitcombe);
    QCOMPARE(authorCount(*db), authors);
    if (command == QLatin1String("select"))
        QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kWhitcombe);

    run();
    // The count is still the one message from the first run, so the second run connected and
    // finished without a word. If there was another message, its text is printed.
    QVERIFY2(messages.requests().size() == 1, qPrintable(messages.requests().last().text));
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    if (command == QLatin1String("select"))
        QCOMPARE(w.txtId->text(), kYellowhorse);
    if (command == QLatin1String("update"))
        QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), QStringLiteral("Boston"));
    // One more author and not two: the insert that the loss interrupted left nothing behind, so
    // repeating it did not add a second row or meet a duplicate id.
    QCOMPARE(authorCount(*db), command == QLatin1String("insert") ? authors + 1 : authors);
}

void TestQuillbench::closingDropsPendingEdits() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    clickItem(w, kWhitcombe);
    retype(w.txtCity, QStringLiteral("Boston"));
    // Closing is accepted without a question and without a save, unlike selecting another author,
    // which would have written Boston.
    QVERIFY(w.close());
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), QStringLiteral("Cambridge"));
}

void TestQuillbench::escapeDropsWhatIsNotSaved_data() {
    QTest::addColumn<QString>("pending");  // what the boxes hold when Escape comes
    QTest::addColumn<QString>("to");       // the state after Escape
    QTest::newRow("edits") << "edits" << "Viewing";
    // A new author with no id cannot be saved, so a selection, which saves first, cannot leave it.
    QTest::newRow("new author") << "new author" << "Viewing";
    // The recordset way cannot update a row another user deleted, and shows so on every try.
    QTest::newRow("edits of a deleted author") << "deleted" << "NoAuthor";
}

// Escape is the way back from what cannot be saved: the boxes show the current author as the
// server holds it, and the list can be used again.
void TestQuillbench::escapeDropsWhatIsNotSaved() {
    QFETCH(QString, pending);
    QFETCH(QString, to);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    frmAuthors w;
    QVERIFY(start(w));
    clickItem(w, kWhitcombe);
    const QStringList stored = boxTexts(w);
    const int authors = authorCount(*db);
    // Counts message boxes and conflict views together, because the cases fail in different ways:
    // the empty id gives a message, the deleted row a conflict view. After the set-up the sum is 0
    // for plain edits and 1 for the other two.
    const auto shownSoFar = [&] { return messages.requests().size() + conflicts.shown().size(); };
    if (pending == QStringLiteral("new author")) {
        click(w.cmdNew);
        QTest::keyClicks(w.txtLastName, QStringLiteral("Nobody"));
        clickItem(w, kYellowhorse);  // the empty id is refused
    } else {
        QTest::keyClicks(w.txtCity, QStringLiteral(" Port"));
        if (pending == QStringLiteral("deleted")) {
            db->execute(QStringLiteral("delete from authors where au_id = '%1'").arg(kWhitcombe));
            click(w.cmdUpdate);
        }
    }
    const qsizetype shown = shownSoFar();
    QCOMPARE(shown, pending == QStringLiteral("edits") ? 0 : 1);

    // The key goes to a text box, as it would while typing. A QLineEdit leaves Escape unhandled,
    // so it travels on to the window, whose own key handler drops the edits.
    QTest::keyClick(w.txtCity, Qt::Key_Escape);
    QCOMPARE(stateOf(w), to);
    QCOMPARE(shownSoFar(), shown);
    if (to == QStringLiteral("Viewing")) {
        QCOMPARE(boxTexts(w), stored);
        QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kWhitcombe);
        QCOMPARE(authorRow(*db, kWhitcombe).value("city").toString(), stored[4]);
    } else {
        QCOMPARE(w.penroll->find(kWhitcombe), -1);
    }
    // Only the other user's delete may change the count. Escape itself neither adds the half-typed
    // author nor removes one.
    QCOMPARE(authorCount(*db), authors - (pending == QStringLiteral("deleted") ? 1 : 0));

    // Before Escape this click would have tried the save once more and, where it cannot succeed,
    // stayed on the same author. That no further message or view appears shows that nothing was
    // left to save.
    clickItem(w, kYellowhorse);
    QCOMPARE(shownSoFar(), shown);
    QCOMPARE(w.txtId->text(), kYellowhorse);
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
}

void TestQuillbench::idOfARowDeletedElsewhereCanBeTakenAgain_data() {
    QTest::addColumn<bool>("useExecute");
    QTest::addColumn<bool>("newAuthor");
    QTest::newRow("new, recordset") << false << true;
    QTest::newRow("new, statement") << true << true;
    QTest::newRow("renamed, recordset") << false << false;
    QTest::newRow("renamed, statement") << true << false;
}

// The list still holds an author that someone else deleted; taking its id again, by New or by
// renaming another author, replaces the stale item instead of failing on a duplicate key.
void TestQuillbench::idOfARowDeletedElsewhereCanBeTakenAgain() {
    QFETCH(bool, useExecute);
    QFETCH(bool, newAuthor);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmAuthors w;
    QVERIFY(start(w));
    if (useExecute)
        click(w.chkExecute);
    const int before = w.penroll->count();
    db->execute(QStringLiteral("delete from authors where au_id = '389-67-2230'"));
    if (newAuthor) {
        typeNewAuthor(w, kYellowhorse);
    } else {
        clickItem(w, kWhitcombe);
        retype(w.txtId, kYellowhorse);
    }
    click(w.cmdUpdate);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(stateOf(w), QStringLiteral("Viewing"));
    // The stale item is removed in both cases. A new author then adds an item, so 26 stays 26. A
    // renamed author takes over the id in the item it already has, which leaves 25.
    QCOMPARE(w.penroll->count(), newAuthor ? before : before - 1);
    QCOMPARE(w.penroll->key(w.penroll->selectedItem()), kYellowhorse);
    QCOMPARE(authorRow(*db, kYellowhorse).value("au_id").toString(), kYellowhorse);
}

// Creates the QApplication that initTestCase() casts to and runs the slots. The include after it
// brings in the generated meta-object code, which a class with Q_OBJECT needs when it is declared
// in a source file.
QTEST_MAIN(TestQuillbench)
#include "tst_quillbench.moc"
