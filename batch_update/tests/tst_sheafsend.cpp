#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/list_texts.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace pubs;
using pubs::batch_update::frmDetails;
using pubs::batch_update::frmMain;
using pubs::forms::click;
using pubs::forms::retype;

namespace {

// Sample authors: Fairweather has no address (NULL); Whitcombe has no titles, so he can be
// deleted.
const QString kAshby = QStringLiteral("102-45-7731");
const QString kBrennan = QStringLiteral("118-62-3004");
const QString kFairweather = QStringLiteral("189-21-9052");
const QString kWhitcombe = QStringLiteral("378-23-4479");
const QString kYellowhorse = QStringLiteral("389-67-2230");

// The same order as the list's columns after the id, so that a stored row and a list item can be
// compared text by text.
const QString kColumns = QStringLiteral("au_id, au_lname, au_fname, address, city, state, zip");

// The stored authors (all, or the one with `id`) in the list's order of columns with the id
// first, NULL as an empty text as the list shows it.
QList<QStringList> storedAuthors(const testing::TestDatabase& db, const QString& id = {}) {
    QString sql = QStringLiteral("select ") + kColumns + QStringLiteral(" from authors");
    QVariantList values;
    // The default argument is a null string and means all authors. An id that is empty but not
    // null still filters.
    if (!id.isNull()) {
        sql += QStringLiteral(" where au_id = ?");
        values.append(id);
    }
    QList<QStringList> authors;
    // Sorted by id, so that two readings compare equal whatever order the engine would return the
    // rows in.
    for (const QVariantList& row : db.query(sql + QStringLiteral(" order by au_id"), values)) {
        QStringList texts;
        // A null value converts to an empty string, so these texts cannot tell NULL from an empty
        // text. Where that matters, a test has to ask the database with its own query.
        for (const QVariant& value : row) texts.append(value.toString());
        authors.append(texts);
    }
    return authors;
}

// An author that is not stored gives an empty list, which the deletion test compares with. Taking
// a column by index, such as [4] for the city, needs the author to exist.
QStringList storedAuthor(const testing::TestDatabase& db, const QString& id) {
    const QList<QStringList> authors = storedAuthors(db, id);
    return authors.isEmpty() ? QStringList() : authors.first();
}

// The result tells only whether the window came up. A failed load still returns true, so tests
// look at the recorded messages to learn about it.
bool start(frmMain& w) {
    w.load();
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

// The boxes of the dialog in the list's order of columns.
QList<QLineEdit*> boxes(const frmDetails& d) {
    // The last name comes before the first name here, although the dialog places them the other
    // way round. The column numbers given to typed() index this list.
    return {d.txtLastName, d.txtFirstName, d.txtAddress, d.txtCity, d.txtState, d.txtZip};
}

// There is no id among these texts, so they compare with mid(1) of a stored row.
QStringList boxTexts(const frmDetails& d) {
    QStringList texts;
    for (const QLineEdit* box : boxes(d)) texts.append(box->text());
    return texts;
}

// Opens the edit of the author `id` with a double-click and lets `action` work the dialog.
// Returns what the dialog showed when it opened, or nothing when no dialog opened.
QStringList edit(frmMain& w, const QString& id, const std::function<void(frmDetails&)>& action) {
    QStringList shown;
    // Must exist before the double-click, because the dialog is answered while the double-click is
    // still being handled. The lambda fills locals of this function, which are ready when
    // doubleClickItem() returns.
    forms::DialogResponder responder([&](QDialog& dialog) {
        // The cast is unchecked and relies on the edit dialog being the one dialog that a
        // double-click on the list opens.
        auto& d = static_cast<frmDetails&>(dialog);
        // Read before the action runs, since the action may retype the boxes.
        shown = boxTexts(d);
        action(d);
    });
    forms::doubleClickItem(*w.penroll, w.penroll->find(id));
    return shown;
}

// Retypes the boxes of the given columns (0 the last name ... 5 the zip) and clicks OK.
std::function<void(frmDetails&)> typed(const QList<std::pair<int, QString>>& changes) {
    // The changes are copied into the lambda, because it runs after the list passed to typed() may
    // be gone.
    return [changes](frmDetails& d) {
        for (const auto& [column, text] : changes) retype(boxes(d)[column], text);
        click(d.cmdOK);
    };
}

// `before` with the values of the given columns replaced (texts with the id first).
QStringList with(QStringList before, const QList<std::pair<int, QString>>& changes) {
    // Index 0 of the row is the id, hence the + 1: column 3 with Hammond replaces index 4, the
    // city.
    for (const auto& [column, text] : changes) before[column + 1] = text;
    return before;
}

// The ways to end the dialog without OK. The last one first checks that Enter in a box leaves the
// dialog open.
enum class Leave { Cancel, Escape, TitleBar, EnterThenCancel };

}  // namespace

Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(pubs::forms::Answer)
Q_DECLARE_METATYPE(pubs::testing::ConnectionLoss::Point)

// Sheafsend's windows through their classes, on every engine.
class TestSheafsend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layoutOfBothWindows();
    void listsEveryAuthorKeyedByItsHiddenId();
    void leavingTheDialogChangesNothing_data();
    void leavingTheDialogChangesNothing();
    void applyWritesOnlyWhatWasEdited();
    void sortedListAppliesTheAuthorsAsEdited();
    void twoEditsOfOneAuthorKeepTheSecond();
    void applyWritesTheEditsOfFewAuthorsAndOfVeryMany_data();
    void applyWritesTheEditsOfFewAuthorsAndOfVeryMany();
    void editsNeverAppliedNeverReachTheServer();
    void changesMadeElsewhereSurviveApply();
    void authorDeletedElsewhereIsNotWrittenBack_data();
    void authorDeletedElsewhereIsNotWrittenBack();
    void conflictViewDecidesForEachAuthor_data();
    void conflictViewDecidesForEachAuthor();
    void failedBatchWritesNothingAndKeepsTheEdits_data();
    void failedBatchWritesNothingAndKeepsTheEdits();
    void valuesRoundTripAsTyped_data();
    void valuesRoundTripAsTyped();
    void enterOnTheSelectedAuthorEditsIt();
    void emptyListOpensNoEdit();
    void loadFailureShowsTheErrorAndDisablesApply();
    void closingWithEditsNotSentAsksFirst_data();
    void closingWithEditsNotSentAsksFirst();
    void applyAfterALostConnectionConnectsAnew_data();
    void applyAfterALostConnectionConnectsAnew();
    void batchCutByALostConnectionIsSentWholeNextTime_data();
    void batchCutByALostConnectionIsSentWholeNextTime();
};

void TestSheafsend::initTestCase() {
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()),
                       QStringLiteral("Sheafsend"), forms::CommandLine::Ignored);
}

void TestSheafsend::layoutOfBothWindows() {
    frmMain w;
    frmDetails d;
    QCOMPARE(w.windowTitle(), QStringLiteral("Authors"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Edit Author"));
    QCOMPARE(w.size(), QSize(forms::twipsToPixelsX(7815), forms::twipsToPixelsY(4590)));
    QCOMPARE(d.size(), QSize(forms::twipsToPixelsX(5415), forms::twipsToPixelsY(2895)));
    QVERIFY(d.isModal());
    // The dialog keeps its size; the main window made larger gives it to the list, and the
    // button keeps to its bottom right corner.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(forms::followProblems(w, {300, 200}, {{"penroll", forms::kGrows},
                                                   {"cmdApply", forms::kFollowsBottomRight}}),
             QStringList());

    const QStringList misplaced = forms::placeProblems({
        {&w, "penroll", 120, 120, 7575, 3855},        {&w, "cmdApply", 6360, 4080, 1335, 375},
        {&d, "lblFirstName", 120, 120, 1935, 375},    {&d, "txtFirstName", 120, 360, 2535, 375},
        {&d, "lblLastName", 2760, 120, 1335, 375},    {&d, "txtLastName", 2760, 360, 2535, 375},
        {&d, "lblAddress", 120, 840, 2175, 255},      {&d, "txtAddress", 120, 1080, 5175, 375},
        {&d, "lblCity", 120, 1560, 1695, 375},        {&d, "txtCity", 120, 1800, 2535, 375},
        {&d, "lblState", 2760, 1560, 855, 255},       {&d, "txtState", 2760, 1800, 855, 375},
        {&d, "lblZip", 3720, 1560, 1575, 375},        {&d, "txtZip", 3720, 1800, 1575, 375},
        {&d, "cmdOK", 2760, 2400, 1215, 375},         {&d, "cmdCancel", 4080, 2400, 1215, 375},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));

    const QStringList headers{"Last", "First", "Address", "City", "State", "Zip"};
    const QList<int> widths{1440, 1440, 2000, 1440, 500, 700};
    QCOMPARE(w.penroll->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(w.penroll->columnHeader(c), headers[c]);
        QCOMPARE(w.penroll->columnWidthTwips(c), widths[c]);
    }
    QCOMPARE(w.penroll->accessibleName(), QStringLiteral("Authors"));
    QCOMPARE(w.cmdApply->text(), QStringLiteral("Apply Changes"));

    QCOMPARE(forms::tabOrder(w.penroll), (QStringList{"penroll", "cmdApply"}));
    QCOMPARE(forms::tabOrder(d.txtZip),
             (QStringList{"txtZip", "txtState", "txtCity", "txtAddress", "txtLastName",
                          "txtFirstName", "cmdCancel", "cmdOK"}));
    const QStringList problems = forms::labelProblems(d, {{"txtFirstName", "First"},
                                                          {"txtLastName", "Last"},
                                                          {"txtAddress", "Address"},
                                                          {"txtCity", "City"},
                                                          {"txtState", "State"},
                                                          {"txtZip", "Zip Code"}});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    const QStringList unnamed = forms::accessibilityProblems(w) + forms::accessibilityProblems(d);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    QCOMPARE(forms::clippedCaptions({w.cmdApply, d.cmdOK, d.cmdCancel}), QStringList());
    // Neither button is the default, so Enter in a box does not end the dialog.
    QVERIFY(!d.cmdOK->isDefault() && !d.cmdOK->autoDefault());
    QVERIFY(!d.cmdCancel->isDefault() && !d.cmdCancel->autoDefault());
    QVERIFY(!d.OK);
}

// Compares the whole list with a separate reading of the table, so a missing author, a swapped
// column or a wrong key fails. The texts from itemTexts() start with the key, so mid(1) leaves
// those the user sees.
void TestSheafsend::listsEveryAuthorKeyedByItsHiddenId() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(w.penroll->count(), 26);
    // NULL shows as an empty text: Fairweather has no address.
    QCOMPARE(forms::itemsByKey(*w.penroll), storedAuthors(*db));
    QCOMPARE(w.penroll->subItem(w.penroll->find(kFairweather), 2), QString());
    // The id is the key, never a text the user sees.
    for (int item = 0; item < w.penroll->count(); ++item)
        QVERIFY(!forms::itemTexts(*w.penroll, item).mid(1).contains(w.penroll->key(item)));
    QVERIFY(w.cmdApply->isEnabled());
    QVERIFY(db->openInThisProcess());  // held until the window unloads
}

void TestSheafsend::leavingTheDialogChangesNothing_data() {
    QTest::addColumn<Leave>("how");
    QTest::newRow("Cancel") << Leave::Cancel;
    QTest::newRow("Escape") << Leave::Escape;
    QTest::newRow("title bar") << Leave::TitleBar;
    QTest::newRow("Enter in a box, then Cancel") << Leave::EnterThenCancel;
}

// Types a new city and leaves without OK, then checks the list, a second opening of the dialog
// and, after Apply Changes, the database. A change kept in any of these places would show.
void TestSheafsend::leavingTheDialogChangesNothing() {
    QFETCH(Leave, how);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> itemsBefore = forms::itemsByKey(*w.penroll);
    const QList<QStringList> storedBefore = storedAuthors(*db);

    // Turns null when the dialog is destroyed, which tells a dialog that was ended from one that
    // is only hidden.
    QPointer<frmDetails> first;
    // Noted inside the lambda and checked after it, because a failing QVERIFY in there would
    // return from the lambda alone and the test would go on.
    bool openAfterEnter = false;
    const QStringList opened = edit(w, kAshby, [&](frmDetails& d) {
        first = &d;
        retype(d.txtCity, QStringLiteral("Changed"));  // typed, then thrown away
        switch (how) {
        case Leave::Cancel:
            click(d.cmdCancel);
            break;
        case Leave::Escape:
            QTest::keyClick(d.txtCity, Qt::Key_Escape);
            break;
        case Leave::TitleBar:
            d.close();
            break;
        case Leave::EnterThenCancel:
            QTest::keyClick(d.txtCity, Qt::Key_Return);
            // Has to be read between Enter and Cancel, since after Cancel the dialog is hidden
            // whatever Enter did.
            openAfterEnter = d.isVisible();
            click(d.cmdCancel);
            break;
        }
    });
    // Without this, a double-click that opened no dialog would leave everything unchanged and pass
    // the comparisons below.
    QVERIFY(!opened.isEmpty());
    QCOMPARE(forms::itemsByKey(*w.penroll), itemsBefore);
    if (how == Leave::EnterThenCancel)
        QVERIFY(openAfterEnter);

    // OK and Cancel hide the one dialog; the title-bar button ends it, and the next edit makes
    // a new one.
    QCOMPARE(w.findChildren<frmDetails*>().size(), how == Leave::TitleBar ? 0 : 1);
    frmDetails* second = nullptr;
    const QStringList shown = edit(w, kAshby, [&](frmDetails& d) {
        second = &d;
        click(d.cmdCancel);
    });
    // Index 3 of the box texts is the city. It must be the stored value again, even when the same
    // dialog object still held the typed text.
    QCOMPARE(shown.at(3), QStringLiteral("Berkeley"));
    QCOMPARE(first.isNull(), how == Leave::TitleBar);
    if (first)
        QCOMPARE(second, first.data());

    // With nothing confirmed there is nothing to send, so Apply Changes must leave the table alone
    // and show no message.
    click(w.cmdApply);
    QCOMPARE(storedAuthors(*db), storedBefore);
    QCOMPARE(messages.requests().size(), 0);
}

void TestSheafsend::applyWritesOnlyWhatWasEdited() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    // Not const, because the edited row is put into it later to make the expected table.
    QList<QStringList> storedBefore = storedAuthors(*db);
    const QStringList before = storedAuthor(*db, kFairweather);

    QString focusedAtOpening;
    const QStringList shown = edit(w, kFairweather, [&](frmDetails& d) {
        // Taken before anything is typed, so it is the focus the dialog opened with.
        focusedAtOpening = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        typed({{0, QStringLiteral("Fairweather-Lane")}, {3, QStringLiteral("Hammond")}})(d);
    });
    QCOMPARE(shown, before.mid(1));
    QCOMPARE(focusedAtOpening, QStringLiteral("txtZip"));
    const QStringList edited =
        with(before, {{0, QStringLiteral("Fairweather-Lane")}, {3, QStringLiteral("Hammond")}});
    QCOMPARE(forms::itemTexts(*w.penroll, w.penroll->find(kFairweather)), edited);
    QCOMPARE(storedAuthors(*db), storedBefore);  // edits change only the list

    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
    // The expected table is the earlier reading with one row replaced, so a write to another
    // author or to a column that was not edited fails too.
    for (QStringList& author : storedBefore)
        if (author.first() == kFairweather)
            author = edited;
    QCOMPARE(storedAuthors(*db), storedBefore);
    // The address was NULL and was not touched: it is NULL still, not an empty text.
    QCOMPARE(db->query(QStringLiteral("select count(*) from authors where address is null and au_id = ?"),
                       {kFairweather})[0][0].toInt(), 1);
}

// The user sorts the list by city, the other way, then edits: Apply finds each author's item by
// its key wherever the sort put it.
void TestSheafsend::sortedListAppliesTheAuthorsAsEdited() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QList<QStringList> stored = storedAuthors(*db);
    const QString firstBefore = w.penroll->key(0);
    forms::clickHeader(*w.penroll, 3);
    forms::clickHeader(*w.penroll, 3);
    QVERIFY(w.penroll->key(0) != firstBefore);
    QCOMPARE(w.penroll->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    edit(w, kFairweather, typed({{1, QStringLiteral("Lionel Jr.")}, {5, QStringLiteral("46404")}}));
    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
    for (QStringList& author : stored)
        if (author.first() == kFairweather)
            author = with(author, {{1, QStringLiteral("Lionel Jr.")}, {5, QStringLiteral("46404")}});
    QCOMPARE(storedAuthors(*db), stored);
    QCOMPARE(forms::itemsByKey(*w.penroll), stored);
}

// The zip goes from 94705 to 11111 and back, while the city changes twice. After Apply Changes
// only the second city may differ from the row as it was.
void TestSheafsend::twoEditsOfOneAuthorKeepTheSecond() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QStringList before = storedAuthor(*db, kAshby);

    edit(w, kAshby, typed({{3, QStringLiteral("First")}, {5, QStringLiteral("11111")}}));
    // The second edit opens with the first one's values, takes the zip back and confirms from
    // the keyboard: Enter on the focused OK button.
    const QStringList shown = edit(w, kAshby, [](frmDetails& d) {
        retype(d.txtCity, QStringLiteral("Second"));
        retype(d.txtZip, QStringLiteral("94705"));
        // OK is not the default button, so it needs the focus before Enter can press it.
        d.cmdOK->setFocus();
        QTest::keyClick(d.cmdOK, Qt::Key_Return);
    });
    QCOMPARE(shown, with(before, {{3, QStringLiteral("First")}, {5, QStringLiteral("11111")}}).mid(1));
    QCOMPARE(storedAuthor(*db, kAshby), before);

    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(storedAuthor(*db, kAshby), with(before, {{3, QStringLiteral("Second")}}));
}

void TestSheafsend::applyWritesTheEditsOfFewAuthorsAndOfVeryMany_data() {
    QTest::addColumn<int>("edits");
    QTest::newRow("a few, read by their keys") << 3;
    QTest::newRow("more than one statement takes keys, read with the whole table")
        << frmMain::kMostKeysRead + 1;
}

// However many authors were edited, their edits and only theirs are written, and an edited one
// deleted meanwhile is named in the conflict view, whose Take theirs lets the others go.
void TestSheafsend::applyWritesTheEditsOfFewAuthorsAndOfVeryMany() {
    QFETCH(int, edits);
    PUBS_TEST_DATABASE(db);
    sql::embedded::addSyntheticAuthors(*db->openDriver(), edits);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    conflicts.queue(forms::ConflictAnswer::TakeTheirs);
    frmMain w;
    QVERIFY(start(w));
    QList<QStringList> expected = storedAuthors(*db);
    QStringList edited;
    for (QStringList& author : expected) {
        if (!author.first().startsWith(QLatin1String("9")))
            continue;  // the sample authors stay as they are
        edit(w, author.first(), typed({{3, QStringLiteral("Edited")}}));
        author[4] = QStringLiteral("Edited");
        edited.append(author.first());
    }
    QCOMPARE(edited.size(), edits);
    db->execute(QStringLiteral("delete from authors where au_id = '%1'").arg(edited[1]));
    expected.removeIf([&](const QStringList& author) { return author.first() == edited[1]; });

    click(w.cmdApply);
    QCOMPARE(storedAuthors(*db), expected);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(conflicts.shown().size(), 1);
    const QList<QStringList>& lines = conflicts.shown()[0].lines;
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].join(u' ').contains(edited[1]), qPrintable(lines[0].join(u' ')));
    QCOMPARE(w.penroll->find(edited[1]), -1);  // theirs: the author is gone from the list too
}

void TestSheafsend::editsNeverAppliedNeverReachTheServer() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> storedBefore = storedAuthors(*db);
    edit(w, kAshby, typed({{0, QStringLiteral("Gone")}}));
    edit(w, kBrennan, typed({{4, QStringLiteral("NV")}}));

    messages.queue(forms::Answer::Discard);
    w.close();  // unload: the dialog and the connection go, the edits with them
    QVERIFY(!w.isVisible());
    QCOMPARE(w.findChildren<frmDetails*>().size(), 0);
    QVERIFY(!db->openInThisProcess());
    QCOMPARE(storedAuthors(*db), storedBefore);
    QCOMPARE(messages.requests().size(), 1);  // the question before the close
}

void TestSheafsend::changesMadeElsewhereSurviveApply() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    conflicts.queue(forms::ConflictAnswer::KeepMine);
    frmMain w;
    QVERIFY(start(w));
    const QStringList ashby = storedAuthor(*db, kAshby);
    const QStringList brennan = storedAuthor(*db, kBrennan);
    const QStringList yellowhorse = storedAuthor(*db, kYellowhorse);
    edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
    edit(w, kYellowhorse, typed({{3, QStringLiteral("Tucson")}}));

    // Behind the window's back: a value of an author the user did not edit, another value of
    // an edited one, the very value the user edited (which the conflict view shows, and the
    // user keeps), and a new author.
    db->execute(QStringLiteral("update authors set city = 'Elsewhere' where au_id = '118-62-3004'"));
    db->execute(QStringLiteral("update authors set zip = '94710' where au_id = '102-45-7731'"));
    db->execute(QStringLiteral("update authors set city = 'Mesa' where au_id = '389-67-2230'"));
    db->execute(QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, city, contract) "
                               "values ('900-00-0001', 'Newcomer', 'Nell', '415', 'Napa', FALSE)"));

    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(conflicts.shown()[0].lines,
             (QList<QStringList>{{"Yellowhorse, Dana (389-67-2230)", "City", "Phoenix", "Tucson", "Mesa", ""}}));
    QCOMPARE(storedAuthor(*db, kBrennan), with(brennan, {{3, QStringLiteral("Elsewhere")}}));
    QCOMPARE(storedAuthor(*db, kAshby),
             with(ashby, {{3, QStringLiteral("Albany")}, {5, QStringLiteral("94710")}}));
    QCOMPARE(storedAuthor(*db, kYellowhorse), with(yellowhorse, {{3, QStringLiteral("Tucson")}}));
    QCOMPARE(storedAuthor(*db, QStringLiteral("900-00-0001"))[4], QStringLiteral("Napa"));
    QCOMPARE(w.penroll->find(QStringLiteral("900-00-0001")), -1);

    // What was applied is the new baseline: Apply again writes nothing over a later change.
    db->execute(QStringLiteral("update authors set city = 'Later' where au_id = '102-45-7731'"));
    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(storedAuthor(*db, kAshby)[4], QStringLiteral("Later"));
}

void TestSheafsend::authorDeletedElsewhereIsNotWrittenBack_data() {
    QTest::addColumn<bool>("edited");
    QTest::newRow("edited") << true;
    QTest::newRow("not edited") << false;
}

// An author another user deleted is not written back; when the user edited it, the conflict
// view shows it deleted, and Take theirs takes its item out of the list.
void TestSheafsend::authorDeletedElsewhereIsNotWrittenBack() {
    QFETCH(bool, edited);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    conflicts.queue(forms::ConflictAnswer::TakeTheirs);
    frmMain w;
    QVERIFY(start(w));
    const QStringList ashby = storedAuthor(*db, kAshby);
    edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
    if (edited)
        edit(w, kWhitcombe, typed({{3, QStringLiteral("Somerville")}}));
    db->execute(QStringLiteral("delete from authors where au_id = '378-23-4479'"));

    click(w.cmdApply);
    QCOMPARE(storedAuthor(*db, kAshby), with(ashby, {{3, QStringLiteral("Albany")}}));
    QCOMPARE(storedAuthor(*db, kWhitcombe), QStringList());
    QCOMPARE(w.penroll->find(kWhitcombe) >= 0, !edited);  // an item not edited stays
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(conflicts.shown().size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(conflicts.shown()[0].lines,
                 (QList<QStringList>{{"Whitcombe, Alaric (378-23-4479)", "City", "Cambridge", "Somerville",
                                      "(deleted)", ""}}));
}

// The user changes Ashby's city to Albany, Yellowhorse's state to NM and Whitcombe's zip to
// 02139; meanwhile another user changes Ashby's city to Oakland and his zip, Yellowhorse's zip,
// and deletes Whitcombe. Apply sends nothing and the conflict view lists Ashby and Whitcombe (a value
// of Yellowhorse's that the user left is no conflict); each view takes the next answer, a list
// of clicks (keep, take, or "select N", a line), and after "third" another user changes Ashby's
// city to Salem while the view is up. With `meanwhile` Ashby's city is left alone until the
// batch's write begins. `stored` is Ashby's and Yellowhorse's city, state and zip
// at the end; `ashbyItem` Ashby's city in the list; `whitcombeItem` whether his item stays.
void TestSheafsend::conflictViewDecidesForEachAuthor_data() {
    QTest::addColumn<bool>("meanwhile");  // Ashby's city changes between the read and the write
    QTest::addColumn<QList<QStringList>>("answers");
    QTest::addColumn<QList<QStringList>>("ashbyLines");  // Ashby's line in each view
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("ashbyItem");
    QTest::addColumn<bool>("whitcombeItem");
    const QStringList oakland{"Ashby, Miriam (102-45-7731)", "City", "Berkeley", "Albany", "Oakland", ""};
    // Their zip of Ashby's, which the user left, stays whatever the user decides.
    const QStringList sent{"Albany", "CA", "94710", "Phoenix", "NM", "85005"};
    const QStringList unsent{"Oakland", "CA", "94710", "Phoenix", "AZ", "85005"};
    QTest::newRow("keep mine, take the deleted")
        << false << QList<QStringList>{{"keep", "take"}} << QList<QStringList>{oakland} << sent << "Albany" << false;
    QTest::newRow("take theirs for all")
        << false << QList<QStringList>{{"take"}} << QList<QStringList>{oakland}
        << QStringList{"Oakland", "CA", "94710", "Phoenix", "NM", "85005"} << "Oakland" << false;
    QTest::newRow("take the deleted alone, then keep mine")
        << false << QList<QStringList>{{"select 1", "take", "keep"}} << QList<QStringList>{oakland} << sent
        << "Albany" << false;
    QTest::newRow("cancel") << false << QList<QStringList>{{"cancel"}} << QList<QStringList>{oakland} << unsent
                            << "Albany" << true;
    QTest::newRow("keep mine after a third change")
        << false << QList<QStringList>{{"third", "keep", "take"}, {"keep"}}
        << QList<QStringList>{oakland, {"Ashby, Miriam (102-45-7731)", "City", "Oakland", "Albany", "Salem", ""}}
        << sent << "Albany" << false;
    // Ashby's city is Lynn as the batch that follows the first view begins: the batch is refused
    // and the table read again, and the second view shows it.
    QTest::newRow("changed between the read and the write")
        << true << QList<QStringList>{{"take"}, {"keep"}}
        << QList<QStringList>{{"Ashby, Miriam (102-45-7731)", "City", "Berkeley", "Albany", "Lynn", ""}}
        << QStringList{"Albany", "CA", "94705", "Phoenix", "NM", "85005"} << "Albany" << false;
}

void TestSheafsend::conflictViewDecidesForEachAuthor() {
    QFETCH(bool, meanwhile);
    QFETCH(QList<QStringList>, answers);
    QFETCH(QList<QStringList>, ashbyLines);
    QFETCH(QStringList, stored);
    QFETCH(QString, ashbyItem);
    QFETCH(bool, whitcombeItem);
    PUBS_TEST_DATABASE(db);
    const auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    const auto ashbyAndYellowhorse = [&] {
        return storedAuthor(*db, kAshby).mid(4) + storedAuthor(*db, kYellowhorse).mid(4);
    };
    QList<QStringList> storedWhileAsked;
    for (const QStringList& clicks : answers)
        conflicts.queue([&, clicks](forms::ConflictDialog& dialog) {
            storedWhileAsked.append(ashbyAndYellowhorse());
            for (const QString& step : clicks) {
                if (step == u"third")
                    db->execute(QStringLiteral("update authors set city = 'Salem' where au_id = '102-45-7731'"));
                else if (step.startsWith(QStringLiteral("select ")))
                    QTest::mouseClick(dialog.tblFields->viewport(), Qt::LeftButton, {},
                                      dialog.tblFields->visualRect(dialog.tblFields->model()->index(step.mid(7).toInt(), 1)).center());
                else
                    click(step == u"keep" ? dialog.cmdKeepMine : step == u"take" ? dialog.cmdTakeTheirs : dialog.cmdCancel);
            }
        });
    frmMain w;
    QVERIFY(start(w));
    edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
    edit(w, kYellowhorse, typed({{4, QStringLiteral("NM")}}));
    edit(w, kWhitcombe, typed({{5, QStringLiteral("02139")}}));
    db->execute(QStringLiteral("update authors set zip = '85005' where au_id = '389-67-2230'"));
    db->execute(QStringLiteral("delete from authors where au_id = '378-23-4479'"));
    if (meanwhile) {
        // After the walk, before the batch's transaction, which on SQLite holds the file.
        bool changed = false;
        faults->interceptStatements(QRegularExpression(QStringLiteral("^BEGIN$")), [&, changed]() mutable {
            if (!std::exchange(changed, true))
                db->execute(QStringLiteral("update authors set city = 'Lynn' where au_id = '102-45-7731'"));
        });
    } else {
        db->execute(QStringLiteral("update authors set city = 'Oakland', zip = '94710' where au_id = '102-45-7731'"));
    }

    click(w.cmdApply);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(conflicts.shown().size(), answers.size());
    QVERIFY2(conflicts.shown()[0].refusal.startsWith(QStringLiteral("Row cannot be located for updating.")),
             qPrintable(conflicts.shown()[0].refusal));
    QCOMPARE(conflicts.shown()[0].linesWith(QStringLiteral("Author"), QStringLiteral("Whitcombe, Alaric (378-23-4479)")),
             (QList<QStringList>{{"Whitcombe, Alaric (378-23-4479)", "Zip", "02138", "02139", "(deleted)", ""}}));
    QList<QStringList> shownAshby;
    for (const forms::ShownConflict& view : conflicts.shown())
        shownAshby.append(view.linesWith(QStringLiteral("Author"), QStringLiteral("Ashby, Miriam (102-45-7731)")));
    QCOMPARE(shownAshby, ashbyLines);
    // Nothing is sent while a view is up: Yellowhorse's state waits with the rest.
    for (const QStringList& asked : storedWhileAsked)
        QCOMPARE(asked[4], QStringLiteral("AZ"));
    QCOMPARE(ashbyAndYellowhorse(), stored);
    QCOMPARE(w.penroll->subItem(w.penroll->find(kAshby), 3), ashbyItem);
    QCOMPARE(w.penroll->find(kWhitcombe) >= 0, whitcombeItem);
}

void TestSheafsend::failedBatchWritesNothingAndKeepsTheEdits_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("value too long")
        << "state" << QStringList{"au_id '389-67-2230'", "no change of the batch was written"};
    QTest::newRow("two provider messages")
        << "provider" << QStringList{"disk full\nquota exceeded\n", "no change of the batch was written"};
    QTest::newRow("connection lost")
        << "link" << QStringList{"The next try connects anew", "Communication link failure"};
}

void TestSheafsend::failedBatchWritesNothingAndKeepsTheEdits() {
    QFETCH(QString, failure);
    QFETCH(QStringList, shown);
    PUBS_TEST_DATABASE(db);
    const auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> storedBefore = storedAuthors(*db);
    edit(w, kAshby, typed({{3, QStringLiteral("Kept")}}));
    edit(w, kYellowhorse, typed({{4, failure == "state" ? QStringLiteral("CAL") : QStringLiteral("CA")}}));
    const QList<QStringList> itemsEdited = forms::itemsByKey(*w.penroll);
    if (failure == "provider")
        faults->failStatements(QRegularExpression(QStringLiteral("^UPDATE authors")),
                               testing::Faults::providerError({{1, "disk full"}, {2, "quota exceeded"}}));
    if (failure == "link")
        faults->dropConnections();

    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 1);
    const forms::MessageRequest& message = messages.requests().first();
    for (const QString& part : shown)
        QVERIFY2(message.text.contains(part), qPrintable(message.text));
    QCOMPARE(message.icon, forms::Icon::Critical);
    QCOMPARE(storedAuthors(*db), storedBefore);
    QCOMPARE(forms::itemsByKey(*w.penroll), itemsEdited);

    // Corrected (or connected anew), the same edits go through.
    if (failure == "state")
        edit(w, kYellowhorse, typed({{4, QStringLiteral("CA")}}));
    faults->disarm();
    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(storedAuthor(*db, kAshby)[4], QStringLiteral("Kept"));
    QCOMPARE(storedAuthor(*db, kYellowhorse)[5], QStringLiteral("CA"));
}

// Each row gives six values in the order of the list's columns. The states have two characters,
// because a third would be refused as in the failed batch test.
void TestSheafsend::valuesRoundTripAsTyped_data() {
    QTest::addColumn<QStringList>("values");
    QTest::newRow("apostrophes") << QStringList{"O'Brien", "D'Arcy", "1 Quote's Lane", "L'Anse", "O'", "1'2"};
    QTest::newRow("quotes and semicolons")
        << QStringList{"\"Smith\"; --", "x\"; drop", "1; \"B\" Street", "a;b", ";\"", "1;--"};
    // These also check that lengths count characters and not bytes: in UTF-8 the two letters of
    // the state take four bytes and the five characters of the zip take seven.
    QTest::newRow("non-ASCII letters")
        << QStringList{"Þórsdóttir", "Zoë", "Ōtsuka-dōri 7", "Ålesund", "ÆØ", "€1234"};
}

void TestSheafsend::valuesRoundTripAsTyped() {
    QFETCH(QStringList, values);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    {
        // The inner block destroys this window before the second one opens, so that one can get
        // the values only from the database.
        frmMain w;
        QVERIFY(start(w));
        QList<std::pair<int, QString>> changes;
        for (int c = 0; c < values.size(); ++c) changes.append({c, values[c]});
        edit(w, kAshby, typed(changes));
        click(w.cmdApply);
        QCOMPARE(messages.requests().size(), 0);
    }
    QCOMPARE(storedAuthor(*db, kAshby), QStringList{kAshby} + values);
    frmMain again;
    QVERIFY(start(again));
    QCOMPARE(forms::itemTexts(*again.penroll, again.penroll->find(kAshby)), QStringList{kAshby} + values);
}

void TestSheafsend::enterOnTheSelectedAuthorEditsIt() {
    PUBS_TEST_DATABASE(db);
    frmMain w;
    QVERIFY(start(w));
    QStringList shown;
    // Stands in for edit(), which would open the dialog with a double-click instead of Enter. It
    // stays in place for both key presses, and shown holds the texts of the latest dialog.
    forms::DialogResponder responder([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        shown = boxTexts(d);
        click(d.cmdCancel);
    });
    // The first author is selected from the start, so the keyboard reaches one at once.
    QCOMPARE(w.penroll->selectedItem(), 0);
    QTest::keyClick(w.penroll, Qt::Key_Return);
    QCOMPARE(responder.titles(), QStringList{"Edit Author"});
    QCOMPARE(shown, storedAuthor(*db, w.penroll->key(0)).mid(1));

    // A single click only selects: the dialog count below goes from one to two, both times through
    // Enter.
    forms::clickItem(*w.penroll, w.penroll->find(kBrennan));
    QTest::keyClick(w.penroll, Qt::Key_Return);
    QCOMPARE(responder.titles().size(), 2);
    QCOMPARE(shown, storedAuthor(*db, kBrennan).mid(1));
}

// The database has its tables but no authors, so the mouse and the keyboard have no item to act
// on.
void TestSheafsend::emptyListOpensNoEdit() {
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QCOMPARE(w.penroll->count(), 0);
    // Closes a dialog that opens by mistake, so the test counts it and fails instead of waiting
    // for an answer.
    forms::DialogResponder responder([](QDialog& dialog) { dialog.close(); });
    // There is no item to aim at, so the double-click goes to a fixed point in the viewport, the
    // part of the list that receives the mouse.
    QTest::mouseDClick(w.penroll->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(w.penroll, Qt::Key_Return);
    QCOMPARE(responder.titles().size(), 0);
    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 0);
}

void TestSheafsend::loadFailureShowsTheErrorAndDisablesApply() {
    PUBS_TEST_DATABASE(db);
    // A new, empty folder, so the database file named in it cannot exist.
    QTemporaryDir folder;
    // Must come before the window loads, and after the test database has been made, whose settings
    // it replaces.
    testing::writeSuiteSettings(db->homePath(),
                                {QStringLiteral("SQLite"), folder.filePath(QStringLiteral("gone.db"))});
    forms::MessageRecorder messages;
    frmMain w;
    // The window has to come up even though its load fails, so the user sees an empty list along
    // with the message.
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(!messages.requests().first().text.isEmpty(), "an empty message");
    QVERIFY2(messages.requests().first().text.contains(QStringLiteral("gone.db")),
             qPrintable(messages.requests().first().text));
    QCOMPARE(w.penroll->count(), 0);
    QVERIFY(!w.cmdApply->isEnabled());
}

void TestSheafsend::closingWithEditsNotSentAsksFirst_data() {
    QTest::addColumn<QString>("before");  // what the user did before closing
    QTest::addColumn<forms::Answer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("sent");  // the edits reached the database
    using forms::Answer;
    QTest::newRow("nothing edited") << "nothing" << Answer::Cancel << false << true << false;
    QTest::newRow("edited, then applied") << "apply" << Answer::Cancel << false << true << true;
    QTest::newRow("edited back as it was") << "undo" << Answer::Cancel << false << true << false;
    QTest::newRow("Save") << "edit" << Answer::Save << true << true << true;
    QTest::newRow("Discard") << "edit" << Answer::Discard << true << true << false;
    QTest::newRow("Cancel") << "edit" << Answer::Cancel << true << false << false;
    QTest::newRow("Save, refused by the database") << "too long" << Answer::Save << true << false << false;
}

// Edits not yet sent are never dropped without a word: the question names how many authors
// they touch, Save sends them (and the window stays when the database refuses them), Discard
// drops them, Cancel keeps the window and the edits.
void TestSheafsend::closingWithEditsNotSentAsksFirst() {
    QFETCH(QString, before);
    QFETCH(forms::Answer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);
    QFETCH(bool, sent);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QStringList ashby = storedAuthor(*db, kAshby);
    const QStringList brennan = storedAuthor(*db, kBrennan);
    if (before != QLatin1String("nothing")) {
        edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
        edit(w, kBrennan, typed({{4, before == QLatin1String("too long") ? QStringLiteral("NEV") : QStringLiteral("NV")}}));
    }
    if (before == QLatin1String("undo")) {
        edit(w, kAshby, typed({{3, ashby[4]}}));
        edit(w, kBrennan, typed({{4, brennan[5]}}));
    }
    if (before == QLatin1String("apply"))
        click(w.cmdApply);
    const QList<QStringList> itemsBefore = forms::itemsByKey(*w.penroll);
    const qsizetype shownBefore = messages.requests().size();
    messages.queue(answer);
    w.close();

    const QList<forms::MessageRequest> shown = messages.requests().mid(shownBefore);
    QCOMPARE(shown.size(), !asked ? 0 : before == QLatin1String("too long") ? 2 : 1);
    if (asked) {
        QCOMPARE(shown[0].buttons, forms::Buttons::SaveDiscardCancel);
        QVERIFY2(shown[0].text.contains(QLatin1String("changes to 2 authors have not been sent")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].title, QStringLiteral("Sheafsend"));
    }
    QCOMPARE(w.isVisible(), !closes);
    QCOMPARE(db->openInThisProcess(), !closes);
    QCOMPARE(storedAuthor(*db, kAshby), sent ? with(ashby, {{3, QStringLiteral("Albany")}}) : ashby);
    QCOMPARE(storedAuthor(*db, kBrennan), sent ? with(brennan, {{4, QStringLiteral("NV")}}) : brennan);
    if (!closes)
        QCOMPARE(forms::itemsByKey(*w.penroll), itemsBefore);
}

void TestSheafsend::applyAfterALostConnectionConnectsAnew_data() {
    QTest::addColumn<bool>("changedMeanwhile");  // another user changes the row as it is written
    QTest::addColumn<bool>("typedPassword");     // the login's password was typed at the start
    QTest::newRow("sent") << false << false;
    QTest::newRow("a row another user changed meanwhile") << true << false;
    QTest::newRow("the password asked again") << false << true;
}

// The server ends the window's session (a restart, an administrator). Apply fails and says
// that the next try connects anew, and the edits stay; the next Apply connects anew (asking
// for a password that was typed, which is not kept) and sends them, with the batch's check of
// every value it read: a row another user changed between the read and the write is not
// overwritten, but read again, and the edit lands beside the other user's change. The embedded database has no server to lose; its variant checks
// the question before closing instead, and the fault-injecting driver's lost link.
void TestSheafsend::applyAfterALostConnectionConnectsAnew() {
    QFETCH(bool, changedMeanwhile);
    QFETCH(bool, typedPassword);
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("the embedded database has no server to lose (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);
    std::shared_ptr<testing::Faults> faults;
    std::unique_ptr<testing::TestLogin> login;
    const auto answerLogin = [&login] {
        return std::make_unique<forms::DialogResponder>([&login](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword")), login->connectInfo().password);
            click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        });
    };
    if (changedMeanwhile)
        faults = testing::FaultInjectingDriver::install(*db);
    if (typedPassword) {
        login = testing::TestLogin::create(*db, QStringLiteral("Sheafsend pass 1"));
        db->execute(QStringLiteral("GRANT SELECT, UPDATE ON authors TO %1").arg(login->user()));
        db->execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(login->user()));  // to end its session
        qunsetenv("PUBS_PASSWORD");
    }
    forms::MessageRecorder messages;
    frmMain w;
    {
        const auto atStart = typedPassword ? answerLogin() : nullptr;
        QVERIFY(start(w));
        QCOMPARE(atStart ? atStart->titles().size() : 0, typedPassword ? 1 : 0);
    }
    const QStringList ashby = storedAuthor(*db, kAshby);
    edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
    const QList<QStringList> itemsEdited = forms::itemsByKey(*w.penroll);
    QCOMPARE(db->endSessions(), 1);

    click(w.cmdApply);
    QCOMPARE(messages.requests().size(), 1);
    const QString lost = messages.requests()[0].text;
    QVERIFY2(lost.contains(QLatin1String("connection to the server was lost")) &&
                 lost.contains(QLatin1String("The next try connects anew")) &&
                 !lost.contains(QLatin1String("Close the window")),
             qPrintable(lost));
    QCOMPARE(storedAuthor(*db, kAshby), ashby);
    QCOMPARE(forms::itemsByKey(*w.penroll), itemsEdited);
    QVERIFY(w.cmdApply->isEnabled());

    if (changedMeanwhile)
        faults->interceptStatements(QRegularExpression(QStringLiteral("^UPDATE authors")), [&] {
            db->execute(QStringLiteral("update authors set zip = '94710' where au_id = '102-45-7731'"));
        });
    const auto onReconnect = typedPassword ? answerLogin() : nullptr;
    click(w.cmdApply);
    QCOMPARE(onReconnect ? onReconnect->titles().size() : 0, typedPassword ? 1 : 0);
    if (!changedMeanwhile) {
        QVERIFY2(messages.requests().size() == 1, qPrintable(messages.requests().last().text));
        QCOMPARE(storedAuthor(*db, kAshby), with(ashby, {{3, QStringLiteral("Albany")}}));
        return;
    }
    QVERIFY2(messages.requests().size() == 1, qPrintable(messages.requests().last().text));
    QCOMPARE(storedAuthor(*db, kAshby), with(ashby, {{3, QStringLiteral("Albany")}, {5, QStringLiteral("94710")}}));
}

void TestSheafsend::batchCutByALostConnectionIsSentWholeNextTime_data() {
    using Point = testing::ConnectionLoss::Point;
    QTest::addColumn<Point>("point");
    QTest::addColumn<QString>("statement");  // of the batch, where the loss comes
    QTest::newRow("while the server runs the first update") << Point::WhileServerRuns << "^UPDATE authors";
    QTest::newRow("as one author's update is sent") << Point::InCommand << "^UPDATE authors SET \"?state";
    QTest::newRow("as the batch is committed") << Point::InCommand << "^COMMIT$";
}

// The server ends the session while Apply sends a batch of two authors' edits. The server rolls
// the batch back: nothing of it is written, the message says so and the edits stay; the next
// Apply connects anew and sends the whole batch, once.
void TestSheafsend::batchCutByALostConnectionIsSentWholeNextTime() {
    QFETCH(testing::ConnectionLoss::Point, point);
    QFETCH(QString, statement);
    PUBS_TEST_DATABASE(db);
    testing::ConnectionLoss loss(*db, point);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QList<QStringList> storedBefore = storedAuthors(*db);
    edit(w, kAshby, typed({{3, QStringLiteral("Albany")}}));
    edit(w, kYellowhorse, typed({{4, QStringLiteral("NV")}}));
    const QList<QStringList> itemsEdited = forms::itemsByKey(*w.penroll);
    loss.sleepOnServer(QStringLiteral("authors"));
    loss.endSession(QRegularExpression(statement));

    click(w.cmdApply);
    QCOMPARE(loss.ended(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const QString lost = messages.requests()[0].text;
    QVERIFY2(lost.contains(QLatin1String("The connection to the server was lost")) &&
                 lost.contains(QLatin1String("The next try connects anew")),
             qPrintable(lost));
    // A commit the loss met may have reached the server: the message cannot promise more.
    QCOMPARE(lost.contains(QLatin1String("look at the data")), statement == QLatin1String("^COMMIT$"));
    QCOMPARE(storedAuthors(*db), storedBefore);
    QCOMPARE(forms::itemsByKey(*w.penroll), itemsEdited);

    click(w.cmdApply);
    QVERIFY2(messages.requests().size() == 1, qPrintable(messages.requests().last().text));
    QCOMPARE(storedAuthor(*db, kAshby)[4], QStringLiteral("Albany"));
    QCOMPARE(storedAuthor(*db, kYellowhorse)[5], QStringLiteral("NV"));
    QCOMPARE(storedAuthors(*db).size(), storedBefore.size());
}

// Makes the QApplication that the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestSheafsend)
#include "tst_sheafsend.moc"
