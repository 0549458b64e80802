/*
 * Drives the main window and its details dialog with simulated clicks and keys, then compares
 * three things: what the list shows, what the database stores and which messages appeared. Authors
 * travel through the tests as lists of nine texts, the id first and the contract last, so a list
 * item, a stored row and the dialog's boxes can be compared directly. Because New and Edit run the
 * dialog modally, a test installs a responder before the click; the responder fills in or leaves
 * the dialog while the click is still running, and the checks follow once it returns. Tests that
 * use a database set it up first, then the message recorder, then the window.
 */
#include "author_client/frm_details.h"
#include "author_client/frm_main.h"
#include "platform/com/status.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCollator>
#include <QtTest>

using namespace pubs;
using LossPoint = pubs::testing::ConnectionLoss::Point;
using pubs::author_client::frmDetails;
using pubs::author_client::frmMain;
using pubs::forms::click;
using pubs::forms::retype;

namespace {

// Sample authors: Ashby has titles, so the server refuses to delete him; Whitcombe (no contract)
// and Yellowhorse (contract) have none.
const QString kAshby = QStringLiteral("102-45-7731");
const QString kWhitcombe = QStringLiteral("378-23-4479");
const QString kYellowhorse = QStringLiteral("389-67-2230");
// Used for authors the tests insert themselves, so it must not be the id of a sample author.
const QString kNewId = QStringLiteral("900-00-0001");

// cAuthor's error numbers, as the message shows them.
const QString kInsertError =
    QStringLiteral("-2147221503 - An error occured while inserting the author.\r\n");
const QString kUpdateError =
    QStringLiteral("-2147221502 - An error occured while updating the author.\r\n");
const QString kDeleteError =
    QStringLiteral("-2147221501 - An error occured while deleting the author.\r\n");

// An item as the list shows it: key, text, sub-items 1 to 7.
QStringList itemTexts(const forms::ListView& list, int item) {
    // With eight columns this gives nine texts: 0 is the id, 1 the last name, 2 the first name, 3
    // the address, 4 the city, 5 the state, 6 the zip, 7 the phone and 8 the contract. The tests
    // index by these positions.
    QStringList texts{list.key(item), list.text(item)};
    for (int column = 1; column < list.columnCount(); ++column)
        texts.append(list.subItem(item, column));
    return texts;
}

// Keeps the order on the screen, so comparing two results also shows whether an item moved.
QList<QStringList> allItems(const forms::ListView& list) {
    QList<QStringList> items;
    for (int item = 0; item < list.count(); ++item) items.append(itemTexts(list, item));
    return items;
}

// The stored authors (all, or the one with `id`) in the list's order of columns, NULL as an
// empty text, the contract as the list shows it.
QList<QStringList> storedAuthors(const testing::TestDatabase& db, const QString& id = {}) {
    // The columns must stay in the order of itemTexts(), since the rows are compared text by text.
    // The cast makes the contract a number, which becomes "True" or "False" below.
    QString sql = QStringLiteral(
        "select au_id, au_lname, au_fname, address, city, state, zip, phone, "
        "cast(contract as integer) from authors");
    QVariantList values;
    // Null, not empty, means all authors: the default argument is a null QString, while an empty
    // id that isn't null still filters.
    if (!id.isNull()) {
        sql += QStringLiteral(" where au_id = ?");
        values.append(id);
    }
    QList<QStringList> authors;
    for (const QVariantList& row : db.query(sql + QStringLiteral(" order by au_id"), values)) {
        QStringList texts;
        // A NULL column arrives as a null QVariant, whose toString() is empty, just as the list
        // shows it.
        for (int c = 0; c < 8; ++c) texts.append(row[c].toString());
        texts.append(row[8].toInt() ? QStringLiteral("True") : QStringLiteral("False"));
        authors.append(texts);
    }
    return authors;
}

// The stored author with `id`, or an empty list.
QStringList storedAuthor(const testing::TestDatabase& db, const QString& id) {
    // A null id would select all the authors and return the first of them, so callers pass a real
    // one.
    const QList<QStringList> authors = storedAuthors(db, id);
    return authors.isEmpty() ? QStringList() : authors.first();
}

// The window keeps the server's row order while storedAuthors() orders by au_id, so the two can be
// compared only after sorting by id. The sort works on a copy; the list on the screen stays as it
// is.
QList<QStringList> sortedItems(const forms::ListView& list) {
    QList<QStringList> items = allItems(list);
    std::sort(items.begin(), items.end(),
              [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    return items;
}

// The texts of one column, from the first item to the last.
QStringList columnTexts(const forms::ListView& list, int column) {
    QStringList texts;
    // Column 0 is the item's own text and the others are sub-items, so the two are read by
    // different calls.
    for (int item = 0; item < list.count(); ++item)
        texts.append(column == 0 ? list.text(item) : list.subItem(item, column));
    return texts;
}

// Loads before showing, as the window expects. A failed load does not make the result false: it
// shows up as a message and an empty list, so tests check those separately.
bool start(frmMain& w) {
    w.load();
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

void selectItem(frmMain& w, const QString& key) {
    // The key must be in the list. A failed comparison here marks the test as failed but returns
    // only from this helper, so the caller's next steps still run.
    forms::clickItem(*w.penroll, w.penroll->find(key));
    QCOMPARE(w.penroll->selectedItem(), w.penroll->find(key));
}

// The dialog's boxes in the list's order of columns, txtId first.
QList<QLineEdit*> detailBoxes(const frmDetails& d) {
    // The last name comes before the first name, as in the list; the dialog's own tab order has
    // them the other way round.
    return {d.txtId,   d.txtLastName, d.txtFirstName, d.txtAddress,
            d.txtCity, d.txtState,    d.txtZip,       d.txtPhone};
}

// What the dialog showed when it opened: the boxes and the contract as the list would show them.
QStringList shownTexts(const frmDetails& d) {
    QStringList texts;
    for (const QLineEdit* box : detailBoxes(d)) texts.append(box->text());
    texts.append(d.chkContract->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    return texts;
}

// Types an author's fields (id first, in the list's order, then "True"/"False") and clicks OK.
void enterAuthor(frmDetails& d, const QStringList& texts) {
    // Expects nine texts. A read-only box is skipped, so in an edit the id in texts[0] is not
    // typed.
    const QList<QLineEdit*> boxes = detailBoxes(d);
    for (int i = 0; i < boxes.size(); ++i)
        if (!boxes[i]->isReadOnly())
            retype(boxes[i], texts[i]);
    // A click toggles the box, so it is made only when the present state differs from the wanted
    // one.
    if (d.chkContract->isChecked() != (texts[8] == QStringLiteral("True")))
        click(d.chkContract);
    // Must come last, because OK hands the values to the component. If the call is refused, the
    // dialog opens again and the test's responder is called anew.
    click(d.cmdOK);
}

// Asks the window for its own focus widget, which Qt remembers even while the window is not the
// active one. An empty name means that nothing in it has had the focus.
QString focusedName(const QWidget& window) {
    const QWidget* focused = window.focusWidget();
    return focused ? focused->objectName() : QString();
}

// The ways to close the dialog without confirming; each must leave OK false.
enum class Leave { Cancel, Escape, Frame };

// The cast relies on the details dialog being the one that opens in these tests.
void leave(QDialog& dialog, Leave how) {
    auto& d = static_cast<frmDetails&>(dialog);
    retype(d.txtLastName, QStringLiteral("Changed"));  // typed, then thrown away
    switch (how) {
        case Leave::Cancel:
            click(d.cmdCancel);
            break;
        case Leave::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case Leave::Frame:
            // close() takes the same path as the close button of the window frame.
            dialog.close();
            break;
    }
}

}  // namespace

// Lets addColumn() and QFETCH carry the enums in a QVariant. The macro has to stand at global
// scope, so it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(LossPoint)

// Deskfront's window through its class, with the real Clerkhall from the build tree's registry,
// on every engine.
class TestDeskfront : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the tests. A slot ending in _data supplies the rows for the
    // test of the same name, which then runs once per row.
    void initTestCase();
    void layoutOfBothWindows();
    void listsEveryAuthorKeyedByItsId();
    void leavingTheDialogChangesNothing_data();
    void leavingTheDialogChangesNothing();
    void newAppendsOneItemWithoutReloading();
    void refusedNewAddsNothing_data();
    void refusedNewAddsNothing();
    void editChangesOnlyTheSelectedItem_data();
    void editChangesOnlyTheSelectedItem();
    void refusedEditKeepsTheItem();
    void deleteRemovesTheItem_data();
    void deleteRemovesTheItem();
    void refusedDeleteKeepsTheItem();
    void emptyListDisablesEditAndDelete();
    void lostConnectionIsTriedAgain_data();
    void lostConnectionIsTriedAgain();
    void loadFailureLeavesAnEmptyList_data();
    void loadFailureLeavesAnEmptyList();
    void exitReleasesTheComponentAndTheDialog();
};

void TestDeskfront::initTestCase() {
    // The cast holds because QTEST_MAIN creates a QApplication for a widgets test. The program
    // name matches the title that refusedNewAddsNothing() expects on the message.
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()),
                       QStringLiteral("Deskfront"), forms::CommandLine::Ignored);
}

// Neither load() nor a database is needed, since the constructors alone set up everything checked
// here.
void TestDeskfront::layoutOfBothWindows() {
    frmMain w;
    frmDetails d;
    QCOMPARE(w.windowTitle(), QStringLiteral("Authors"));
    // There are 1440 twips to the inch, so at 96 dpi 15 twips make a pixel and 8895 by 5295
    // becomes 593 by 353.
    QCOMPARE(w.size(), QSize(forms::twipsToPixelsX(8895), forms::twipsToPixelsY(5295)));
    QCOMPARE(d.size(), QSize(forms::twipsToPixelsX(5415), forms::twipsToPixelsY(4335)));
    QVERIFY(d.isModal());
    // The dialog keeps its size; the main window made larger gives it to the list, and the
    // buttons keep to its right edge.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(forms::followProblems(w, {300, 200}, {{"penroll", forms::kGrows},
                                                   {"cmdNew", forms::kFollowsRight},
                                                   {"cmdExit", forms::kFollowsRight}}),
             QStringList());

    // Repeats the numbers of the two layout tables on purpose, so that a slip in either one shows
    // up as a difference.
    const struct {
        const QWidget* window;
        const char* name;
        int left, top, width, height;
    } places[] = {
        {&w, "penroll", 120, 120, 7335, 5055},      {&w, "cmdNew", 7560, 120, 1215, 495},
        {&w, "cmdEdit", 7560, 720, 1215, 495},      {&w, "cmdDelete", 7560, 1320, 1215, 495},
        {&w, "cmdExit", 7560, 1920, 1215, 495},     {&d, "lblId", 120, 120, 1935, 375},
        {&d, "txtId", 120, 360, 2535, 375},         {&d, "txtFirstName", 120, 1080, 2535, 375},
        {&d, "txtLastName", 2760, 1080, 2535, 375}, {&d, "lblAddress", 120, 1560, 2175, 255},
        {&d, "txtAddress", 120, 1800, 5175, 375},   {&d, "txtCity", 120, 2520, 2535, 375},
        {&d, "txtState", 2760, 2520, 855, 375},     {&d, "txtZip", 3720, 2520, 1575, 375},
        {&d, "txtPhone", 120, 3240, 2535, 375},     {&d, "chkContract", 2760, 3240, 1695, 375},
        {&d, "cmdOK", 2760, 3840, 1215, 375},       {&d, "cmdCancel", 4080, 3840, 1215, 375},
    };
    for (const auto& p : places) {
        // Finding a control by name also proves that the layout gave it that object name. The
        // check that follows stops the test before a null pointer is used and prints the missing
        // name.
        const auto* control = p.window->findChild<QWidget*>(QLatin1String(p.name));
        QVERIFY2(control, p.name);
        QCOMPARE(control->geometry(),
                 QRect(forms::twipsToPixelsX(p.left), forms::twipsToPixelsY(p.top),
                       forms::twipsToPixelsX(p.width), forms::twipsToPixelsY(p.height)));
    }

    const QStringList headers{"Last",  "First", "Address", "City",
                              "State", "Zip",   "Phone",   "Contract"};
    const QList<int> widths{1000, 1000, 2000, 1440, 500, 700, 1440, 700};
    // The count is compared first, so the loop below cannot pass over a surplus or missing column.
    QCOMPARE(w.penroll->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(w.penroll->columnHeader(c), headers[c]);
        QCOMPARE(w.penroll->columnWidthTwips(c), widths[c]);
    }
    QCOMPARE(w.penroll->accessibleName(), QStringLiteral("Authors"));

    // Follows the order of the layout tables; labels are left out because they take no focus. The
    // extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(forms::tabOrder(w.penroll),
             (QStringList{"penroll", "cmdNew", "cmdEdit", "cmdDelete", "cmdExit"}));
    QCOMPARE(forms::tabOrder(d.txtId),
             (QStringList{"txtId", "txtFirstName", "txtLastName", "txtAddress", "txtCity",
                          "txtState", "txtZip", "txtPhone", "chkContract", "cmdOK", "cmdCancel"}));
    // The dialog says "Zip Code" where the list's header says "Zip".
    const QStringList problems = forms::labelProblems(d, {{"txtId", "Id"},
                                                          {"txtFirstName", "First"},
                                                          {"txtLastName", "Last"},
                                                          {"txtAddress", "Address"},
                                                          {"txtCity", "City"},
                                                          {"txtState", "State"},
                                                          {"txtZip", "Zip Code"},
                                                          {"txtPhone", "Phone"}});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // The problems of both windows are joined, so one failure reports them all.
    const QStringList unnamed = forms::accessibilityProblems(w) + forms::accessibilityProblems(d);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    QCOMPARE(forms::clippedCaptions({w.cmdNew, w.cmdEdit, w.cmdDelete, w.cmdExit, d.chkContract,
                                     d.cmdOK, d.cmdCancel}),
             QStringList());
    QVERIFY(d.cmdOK->isDefault());
    QVERIFY(!d.OK);
}

void TestDeskfront::listsEveryAuthorKeyedByItsId() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 0);
    // The count of the sample authors; the tests below derive theirs from it, 27 after New and 25
    // after Delete.
    QCOMPARE(w.penroll->count(), 26);
    // Every author, NULL as an empty text (Fairweather has no address), contract as True/False.
    QCOMPARE(sortedItems(*w.penroll), storedAuthors(*db));
    // Index 3 is the address, which is NULL in the database for this author.
    QCOMPARE(itemTexts(*w.penroll, w.penroll->find(QStringLiteral("189-21-9052")))[3], QString());
    // load() selects the first item, and that is what enables Edit and Delete straight away.
    QCOMPARE(w.penroll->selectedItem(), 0);
    QVERIFY(w.cmdNew->isEnabled());
    QVERIFY(w.cmdEdit->isEnabled());
    QVERIFY(w.cmdDelete->isEnabled());
}

// Two ways in and three ways out give six rows.
void TestDeskfront::leavingTheDialogChangesNothing_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<Leave>("how");
    QTest::newRow("New, Cancel") << false << Leave::Cancel;
    QTest::newRow("New, Escape") << false << Leave::Escape;
    QTest::newRow("New, frame") << false << Leave::Frame;
    QTest::newRow("Edit, Cancel") << true << Leave::Cancel;
    QTest::newRow("Edit, Escape") << true << Leave::Escape;
    QTest::newRow("Edit, frame") << true << Leave::Frame;
}

void TestDeskfront::leavingTheDialogChangesNothing() {
    QFETCH(bool, edit);
    QFETCH(Leave, how);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> itemsBefore = allItems(*w.penroll);
    const QList<QStringList> storedBefore = storedAuthors(*db);

    // Must exist before the click: New and Edit return only after the dialog has closed, so
    // nothing after the click could answer it.
    forms::DialogResponder details([&](QDialog& dialog) { leave(dialog, how); });
    if (edit)
        click(w.cmdEdit);
    else
        click(w.cmdNew);
    // A single title shows that leaving ended the matter and the dialog did not come back, as it
    // would after a refused call.
    QCOMPARE(details.titles(), QStringList{edit ? "Edit Author" : "New Author"});
    QCOMPARE(allItems(*w.penroll), itemsBefore);
    // The list and the database are checked separately, since a change to one would not show in
    // the other.
    QCOMPARE(storedAuthors(*db), storedBefore);
    QCOMPARE(messages.requests().size(), 0);
}

void TestDeskfront::newAppendsOneItemWithoutReloading() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    // An author added behind the window's back stays unseen: the list is not reloaded.
    db->execute(
        QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, contract) "
                       "values ('900-00-0002', 'Elsewhere', 'Eve', '415 555-0001', TRUE)"));

    // The quotes, semicolons, dashes, markup and accented letters must reach the database and the
    // list unchanged, as plain values.
    const QStringList author{kNewId,
                             QStringLiteral("O'Brien \"Ōtsuka\"; --"),
                             QStringLiteral("Zoë"),
                             QStringLiteral("1 Quote's Lane; <b>"),
                             QStringLiteral("Ål"),
                             QStringLiteral("CA"),
                             QStringLiteral("94000"),
                             QStringLiteral("415 555-0000"),
                             QStringLiteral("True")};
    // The responder runs inside the click, where a failed check would leave only the lambda. It
    // therefore just records, and the checks come after the click has returned.
    bool idEditable = false, idOnWindowColour = false;
    QStringList openedWith;
    QString focusedAtOpening;
    int shown = 0;
    forms::DialogResponder details([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        // Read before anything is typed, so these hold what the window itself put into the dialog.
        openedWith = shownTexts(d);
        focusedAtOpening = focusedName(dialog);
        idEditable = !d.txtId->isReadOnly();
        idOnWindowColour = d.txtId->palette().color(QPalette::Base) ==
                           QApplication::palette().color(QPalette::Base);
        if (++shown == 1)
            enterAuthor(d, author);
        else
            click(d.cmdCancel);  // the second New only opens
    });
    click(w.cmdNew);
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(openedWith, (QStringList{"", "", "", "", "", "", "", "", "False"}));
    QVERIFY(idEditable);
    QVERIFY(idOnWindowColour);
    QCOMPARE(focusedAtOpening, QStringLiteral("txtId"));

    // 26 loaded plus the new one. A reload would also have fetched the author inserted above and
    // made it 28.
    QCOMPARE(w.penroll->count(), 27);
    const int item = w.penroll->find(kNewId);
    // Counted from 0, so 26 is the last place: the new item is appended, not sorted in.
    QCOMPARE(item, 26);
    QCOMPARE(itemTexts(*w.penroll, item), author);
    QCOMPARE(w.penroll->selectedItem(), item);
    QCOMPARE(storedAuthor(*db, kNewId), author);

    // The dialog is one instance, hidden between uses; New empties what the last use left and
    // starts at the id again, not at the OK button the last use ended on.
    click(w.cmdNew);
    // The second opening has overwritten what the first one recorded.
    QCOMPARE(openedWith, (QStringList{"", "", "", "", "", "", "", "", "False"}));
    QCOMPARE(focusedAtOpening, QStringLiteral("txtId"));
    QCOMPARE(w.findChildren<frmDetails*>().size(), 1);
    QCOMPARE(details.titles().size(), 2);
}

// Each row is an author the database refuses: an id that exists, a state of three letters and an
// empty id. Every row needs a last name, because the test recognises the first opening by the
// empty boxes.
void TestDeskfront::refusedNewAddsNothing_data() {
    QTest::addColumn<QStringList>("author");
    QTest::newRow("id taken") << QStringList{kAshby, "Ashby", "Miriam", "",    "",
                                             "",     "",      "415",    "True"};
    QTest::newRow("state too long")
        << QStringList{kNewId, "Long", "State", "", "", "CAL", "", "415", "False"};
    QTest::newRow("no id") << QStringList{"", "Nobody", "Noel", "", "", "", "", "415", "False"};
}

void TestDeskfront::refusedNewAddsNothing() {
    QFETCH(QStringList, author);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> itemsBefore = allItems(*w.penroll);
    const QList<QStringList> storedBefore = storedAuthors(*db);

    // The dialog comes back with what was typed, to be corrected; Cancel gives up.
    QList<QStringList> shownAgain;
    forms::DialogResponder details([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        // The boxes tell the openings apart, not OK, which is set to false before every showing.
        // In the "no id" row the id is still empty the second time, but the last name "Nobody" is
        // there.
        if (d.OK == false && d.txtId->text().isEmpty() && d.txtLastName->text().isEmpty()) {
            enterAuthor(d, author);
            return;
        }
        shownAgain.append(shownTexts(d));
        click(d.cmdCancel);
    });
    click(w.cmdNew);
    // Two titles: the first try, and the return after the refusal.
    QCOMPARE(details.titles(), (QStringList{"New Author", "New Author"}));
    // All nine texts must match, so nothing typed was lost or altered by the refused call.
    QCOMPARE(shownAgain, QList<QStringList>{author});
    QCOMPARE(messages.requests().size(), 1);
    const forms::MessageRequest& shown = messages.requests().first();
    // Only the beginning is compared, because the lines after it come from the database's
    // provider.
    QVERIFY2(shown.text.startsWith(kInsertError), qPrintable(shown.text));
    // The component's provider lines follow unchanged.
    QVERIFY2(shown.text.contains(QStringLiteral(" reported ")), qPrintable(shown.text));
    QCOMPARE(shown.title, QStringLiteral("Deskfront"));
    QCOMPARE(shown.buttons, forms::Buttons::Ok);
    QCOMPARE(shown.icon, forms::Icon::None);
    QCOMPARE(allItems(*w.penroll), itemsBefore);
    QCOMPARE(storedAuthors(*db), storedBefore);
}

void TestDeskfront::editChangesOnlyTheSelectedItem_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("by");
    QTest::addColumn<int>("sortedBy");  // the column the user sorted the list by, twice
    // Yellowhorse has a contract, Whitcombe none: the box opens as the Contract column says.
    QTest::newRow("Edit button") << kYellowhorse << "Edit" << -1;
    QTest::newRow("double click") << kWhitcombe << "double click" << -1;
    QTest::newRow("Enter") << kWhitcombe << "Enter" << -1;
    // Columns count from 0, so 3 is City and 5 is Zip; -1 leaves the server's order.
    QTest::newRow("Edit button, sorted by city") << kYellowhorse << "Edit" << 3;
    QTest::newRow("double click, sorted by zip") << kWhitcombe << "double click" << 5;
}

void TestDeskfront::editChangesOnlyTheSelectedItem() {
    QFETCH(QString, id);
    QFETCH(QString, by);
    QFETCH(int, sortedBy);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    // The sorted rows check that edits reach the right author when an item's place no longer
    // matches the order in which it was loaded.
    if (sortedBy >= 0) {
        const QStringList fillOrder = columnTexts(*w.penroll, 0);
        forms::clickHeader(*w.penroll, sortedBy);
        // The first click sorts upwards, the second turns the order round.
        forms::clickHeader(*w.penroll, sortedBy);
        QStringList descending = columnTexts(*w.penroll, sortedBy);
        // Makes sure the clicks really moved items; otherwise the rest would prove nothing about a
        // sorted list.
        QVERIFY(columnTexts(*w.penroll, 0) != fillOrder);
        // As English orders words, numbers by their value, in this test's C locale.
        QCollator english{QLocale(QLocale::English)};
        english.setNumericMode(true);
        english.setCaseSensitivity(Qt::CaseInsensitive);
        // Starts from the window's own order, and a stable sort leaves equal values where they
        // were. Authors who share a city therefore cannot make the comparison fail.
        std::stable_sort(descending.begin(), descending.end(),
                         [&](const QString& a, const QString& b) { return english.compare(a, b) > 0; });
        QCOMPARE(columnTexts(*w.penroll, sortedBy), descending);
    }
    // Taken after the sorting, because the item's index is used again below.
    QList<QStringList> itemsBefore = allItems(*w.penroll);
    const int item = w.penroll->find(id);
    const QStringList before = itemTexts(*w.penroll, item);

    QStringList openedWith;
    QString focusedAtOpening;
    bool idLocked = false, idOnButtonColour = false;
    // Changes the last name, the city and the contract and keeps the other six texts, so the
    // checks also catch a field that changed without being asked to.
    QStringList edited = before;
    edited[1] = QStringLiteral("D'Arcy-Smith");
    edited[4] = QStringLiteral("Tucson \"Old\"");
    // Flips the contract, so the two authors between them cover switching it on and switching it
    // off.
    edited[8] =
        before[8] == QStringLiteral("True") ? QStringLiteral("False") : QStringLiteral("True");
    forms::DialogResponder details([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        openedWith = shownTexts(d);
        focusedAtOpening = focusedName(dialog);
        idLocked = d.txtId->isReadOnly();
        idOnButtonColour = d.txtId->palette().color(QPalette::Base) ==
                           QApplication::palette().color(QPalette::Button);
        QTest::keyClicks(d.txtId, QStringLiteral("9"));  // refused: the id is locked
        enterAuthor(d, edited);
    });
    if (by == QStringLiteral("double click")) {
        // Nothing is selected beforehand. Edit works on the selected item, so the double click
        // itself has to select the author.
        forms::doubleClickItem(*w.penroll, w.penroll->find(id));
    } else {
        selectItem(w, id);
        if (by == QStringLiteral("Enter"))
            QTest::keyClick(w.penroll, Qt::Key_Return);
        else
            click(w.cmdEdit);
    }
    QCOMPARE(details.titles(), QStringList{"Edit Author"});
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(openedWith, before);
    QVERIFY(idLocked);
    QVERIFY(idOnButtonColour);
    QCOMPARE(focusedAtOpening, QStringLiteral("txtLastName"));

    // The whole list is compared in order, so the edited item must also keep its place. In the row
    // sorted by city the city changes, and the item still does not move.
    itemsBefore[item] = edited;
    QCOMPARE(allItems(*w.penroll), itemsBefore);
    QCOMPARE(w.penroll->key(item), id);
    QCOMPARE(storedAuthor(*db, id), edited);
}

void TestDeskfront::refusedEditKeepsTheItem() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    selectItem(w, kYellowhorse);
    const QList<QStringList> itemsBefore = allItems(*w.penroll);
    const QStringList storedBefore = storedAuthor(*db, kYellowhorse);

    QStringList shownAgain;
    forms::DialogResponder details([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        // Edit fills the boxes from the list at first, so this zip can be there only after it was
        // typed below and refused.
        if (d.txtZip->text() == QLatin1String("850041")) {  // back after the refusal
            shownAgain = shownTexts(d);
            click(d.cmdCancel);
            return;
        }
        retype(d.txtLastName, QStringLiteral("Renamed"));
        retype(d.txtZip, QStringLiteral("850041"));  // one character too many
        click(d.cmdOK);
    });
    click(w.cmdEdit);
    QCOMPARE(details.titles(), (QStringList{"Edit Author", "Edit Author"}));
    // value() gives an empty text when the list is too short, so a dialog that never came back
    // fails the check instead of ending the program.
    QCOMPARE(shownAgain.value(1), QStringLiteral("Renamed"));
    QCOMPARE(shownAgain.value(6), QStringLiteral("850041"));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests().first().text.startsWith(kUpdateError),
             qPrintable(messages.requests().first().text));
    QCOMPARE(allItems(*w.penroll), itemsBefore);
    QCOMPARE(storedAuthor(*db, kYellowhorse), storedBefore);
}

void TestDeskfront::deleteRemovesTheItem_data() {
    QTest::addColumn<bool>("byKey");  // the Delete key on the list, else the button
    QTest::newRow("Delete") << false;
    QTest::newRow("the Delete key") << true;
}

void TestDeskfront::deleteRemovesTheItem() {
    QFETCH(bool, byKey);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    selectItem(w, kWhitcombe);
    const int item = w.penroll->find(kWhitcombe);
    // Noted before the deletion, while the neighbour can still be found from the index. The author
    // deleted must not be the last in the list.
    const QString next = w.penroll->key(item + 1);

    // No question is asked.
    if (byKey) {
        // The key reaches the list through its keyboard focus, so the window has to be active
        // first; the button needs no such step.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.penroll->setFocus();
        QTest::keyClick(w.penroll, Qt::Key_Delete);
    } else {
        click(w.cmdDelete);
    }
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(w.penroll->count(), 25);
    QCOMPARE(w.penroll->find(kWhitcombe), -1);
    QCOMPARE(storedAuthor(*db, kWhitcombe), QStringList());
    // The selection moves to the item that followed, so pressing Delete again would remove that
    // author.
    QCOMPARE(w.penroll->key(w.penroll->selectedItem()), next);
    QCOMPARE(sortedItems(*w.penroll), storedAuthors(*db));
}

void TestDeskfront::refusedDeleteKeepsTheItem() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    // The choice of author matters: his titles make the server refuse, while an author without
    // titles would simply be deleted.
    selectItem(w, kAshby);
    const QList<QStringList> itemsBefore = allItems(*w.penroll);

    click(w.cmdDelete);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests().first().text.startsWith(kDeleteError),
             qPrintable(messages.requests().first().text));
    QCOMPARE(allItems(*w.penroll), itemsBefore);
    // The refusal must leave the selection too, so that Edit and Delete still apply to the same
    // author.
    QCOMPARE(w.penroll->selectedItem(), w.penroll->find(kAshby));
    QVERIFY(!storedAuthor(*db, kAshby).isEmpty());
}

void TestDeskfront::emptyListDisablesEditAndDelete() {
    // Creates the tables without the sample authors, so the load succeeds with nothing to show.
    // That differs from a failed load, after which New is disabled as well.
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QCOMPARE(w.penroll->count(), 0);
    QVERIFY(w.cmdNew->isEnabled());
    QVERIFY(!w.cmdEdit->isEnabled());
    QVERIFY(!w.cmdDelete->isEnabled());

    forms::DialogResponder details([&](QDialog& dialog) {
        enterAuthor(static_cast<frmDetails&>(dialog),
                    {kNewId, "Solo", "Sam", "", "", "", "", "415", "False"});
    });
    click(w.cmdNew);
    QCOMPARE(w.penroll->count(), 1);
    // Adding the first author selects it, which turns both buttons on without a reload.
    QVERIFY(w.cmdEdit->isEnabled());
    QVERIFY(w.cmdDelete->isEnabled());

    // Delete turns itself off with the last author; its focus goes to New, not on to Exit,
    // which the next Space would press.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Pressed from the keyboard because the focus matters here. The wait above is needed too:
    // hasFocus() is true only in the active window.
    w.cmdDelete->setFocus();
    QTest::keyClick(w.cmdDelete, Qt::Key_Space);
    QCOMPARE(w.penroll->count(), 0);
    QVERIFY(!w.cmdEdit->isEnabled());
    QVERIFY(!w.cmdDelete->isEnabled());
    QVERIFY2(w.cmdNew->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
    // A double click on the empty list opens nothing.
    QTest::mouseDClick(w.penroll->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    // Still the one title from New, so the double click opened no dialog.
    QCOMPARE(details.titles().size(), 1);
    QCOMPARE(messages.requests().size(), 0);
}

void TestDeskfront::lostConnectionIsTriedAgain_data() {
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("statement");  // the component's, where the loss comes in its middle
    // An empty statement, since here the session ends between commands and not during a particular
    // one.
    QTest::newRow("Edit, between commands") << LossPoint::BetweenCommands << "Edit" << "";
    QTest::newRow("Edit, while the server runs the update")
        << LossPoint::WhileServerRuns << "Edit" << "^update authors";
    QTest::newRow("New, as the insert is sent") << LossPoint::InCommand << "New" << "^insert into authors";
    QTest::newRow("Delete, while the server runs it")
        << LossPoint::WhileServerRuns << "Delete" << "^delete from authors";
}

// The server ends the component's session. The call that meets it fails across the component
// boundary as any call does, its number and description, which says that the next try
// connects anew; the list and the database are as before. The dialog comes back with what was
// typed, and OK sends it again (Delete is pressed again), over a new connection, once.
void TestDeskfront::lostConnectionIsTriedAgain() {
    QFETCH(LossPoint, point);
    QFETCH(QString, command);
    QFETCH(QString, statement);
    PUBS_TEST_DATABASE(db);
    // Created before the window, so it is in place when the component connects during load.
    testing::ConnectionLoss loss(*db, point);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    selectItem(w, kWhitcombe);
    const QList<QStringList> itemsBefore = allItems(*w.penroll);
    const QList<QStringList> storedBefore = storedAuthors(*db);
    // An edit starts from the stored author and changes just the last name; New needs a complete
    // author under an unused id.
    QStringList author = command == QLatin1String("New")
                             ? QStringList{kNewId, "Able", "Ann", "", "", "", "", "415", "False"}
                             : storedAuthor(*db, kWhitcombe);
    // Also the mark by which the responder knows a returning dialog: no box holds this name until
    // it has been typed.
    author[1] = QStringLiteral("Tried Twice");
    QList<QStringList> shownAgain;
    forms::DialogResponder details([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        if (d.txtLastName->text() == author[1]) {
            shownAgain.append(shownTexts(d));
            // The first return sends the values again with OK. A further one is cancelled, so a
            // connection that stays lost fails the checks instead of repeating without end.
            click(shownAgain.size() == 1 ? d.cmdOK : d.cmdCancel);  // one more try
        } else {
            enterAuthor(d, author);
        }
    });
    const auto press = [&] { click(command == QLatin1String("New") ? w.cmdNew
                                   : command == QLatin1String("Edit") ? w.cmdEdit
                                                                       : w.cmdDelete); };
    loss.sleepOnServer(QStringLiteral("authors"));
    // Armed after the window has loaded and the snapshots are taken, so that the loss falls on the
    // command under test and not on those reads.
    loss.endSession(QRegularExpression(statement));

    // For New and Edit this covers both tries, since the dialog comes back within the same click.
    // Delete has no dialog, so its second try is the press further down.
    press();
    QCOMPARE(loss.ended(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const QString lost = messages.requests()[0].text;
    const QString number = command == QLatin1String("New")    ? kInsertError
                           : command == QLatin1String("Edit") ? kUpdateError
                                                              : kDeleteError;
    QVERIFY2(lost.startsWith(number) && lost.contains(QLatin1String("The next try connects anew")),
             qPrintable(lost));
    if (command == QLatin1String("Delete")) {
        QCOMPARE(allItems(*w.penroll), itemsBefore);
        QCOMPARE(storedAuthors(*db), storedBefore);
        press();
        QCOMPARE(w.penroll->find(kWhitcombe), -1);
        QCOMPARE(storedAuthor(*db, kWhitcombe), QStringList());
    } else {
        QCOMPARE(shownAgain, QList<QStringList>{author});
        QCOMPARE(storedAuthor(*db, author[0]), author);
        QCOMPARE(itemTexts(*w.penroll, w.penroll->find(author[0])), author);
    }
    // Still the message of the first try, so the second one raised none.
    QCOMPARE(messages.requests().size(), 1);
    // The change in the number of rows shows that the command took effect once: from 26 authors
    // New gives 27, Delete 25 and Edit leaves 26.
    QCOMPARE(storedAuthors(*db).size(), storedBefore.size() + (command == QLatin1String("New") ? 1 : 0) -
                                             (command == QLatin1String("Delete") ? 1 : 0));
}

void TestDeskfront::loadFailureLeavesAnEmptyList_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");
    QTest::newRow("database missing")
        << "database"
        << "-2147221499 - An error occured while making the database connection.\r\n";
    // The number comes from the platform's constant and not from the component, which was never
    // created; the description after it is not compared.
    QTest::newRow("component not registered")
        << "registry" << QString::number(com::kClassNotRegistered) + " - ";
    QTest::newRow("list refused")
        << "list"
        << "-2147221500 - An error occured while getting the list of authors.\r\n";
}

void TestDeskfront::loadFailureLeavesAnEmptyList() {
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    PUBS_TEST_DATABASE(db);
    QTemporaryDir folder;
    if (failure == QStringLiteral("database")) {
        // Points the settings at a database file in a temporary folder where none has been
        // created, so connecting fails.
        testing::writeSuiteSettings(
            db->homePath(), {QStringLiteral("SQLite"), folder.filePath(QStringLiteral("gone.db"))});
    } else if (failure == QStringLiteral("registry")) {
        // A registry file with no entries, so the component's class cannot be found.
        QFile empty(folder.filePath(QStringLiteral("registry.ini")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        qputenv("PUBS_COM_REGISTRY", QFile::encodeName(empty.fileName()));
    }
    std::shared_ptr<testing::Faults> faults;
    if (failure == QStringLiteral("list")) {
        faults = testing::FaultInjectingDriver::install(*db);
        // The connection itself works and just the select is refused, which takes load() past
        // creating the component and into reading the list.
        faults->failStatements(
            QRegularExpression(QStringLiteral("^select"),
                               QRegularExpression::CaseInsensitiveOption),
            testing::Faults::providerError({{1, QStringLiteral("no list today")}}));
    }

    forms::MessageRecorder messages;
    frmMain w;
    // Kept in a variable so that the environment is restored first. A failed QVERIFY returns at
    // once and would leave the empty registry set for the tests that follow.
    const bool shown = start(w);
    qunsetenv("PUBS_COM_REGISTRY");
    QVERIFY(shown);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests().first().text.startsWith(expected),
             qPrintable(messages.requests().first().text));
    QCOMPARE(w.penroll->count(), 0);
    QVERIFY(!w.cmdNew->isEnabled());
    QVERIFY(!w.cmdEdit->isEnabled());
    QVERIFY(!w.cmdDelete->isEnabled());
    // Exit does not depend on the component, so the user can still leave the window.
    QVERIFY(w.cmdExit->isEnabled());
    // After a failed load the window gives up the component, and no connection may stay open
    // behind it.
    QVERIFY(!db->openInThisProcess());
}

void TestDeskfront::exitReleasesTheComponentAndTheDialog() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    forms::DialogResponder details([](QDialog& dialog) { dialog.close(); });
    // The dialog is created on first use, so New has to open it once before there is one to
    // release.
    click(w.cmdNew);
    QCOMPARE(w.findChildren<frmDetails*>().size(), 1);
    QVERIFY(db->openInThisProcess());  // the component's connection

    click(w.cmdExit);
    // Closing only hides the window, which lives on the test's stack, so its children can still be
    // counted afterwards.
    QVERIFY(!w.isVisible());
    // The dialog is deleted directly and not through the event loop, so it is gone as soon as the
    // click returns.
    QCOMPARE(w.findChildren<frmDetails*>().size(), 0);
    QVERIFY(!db->openInThisProcess());
    QCOMPARE(messages.requests().size(), 0);
}

QTEST_MAIN(TestDeskfront)
#include "tst_deskfront.moc"
