/*
 * Drives a ListView through its public calls and through simulated mouse and keyboard input, then
 * compares what the list answers with what its model, header and selection show. The helpers
 * compute an author's key, name and address from one number, so a test can tell which item stands
 * at a row after a removal, a sort or a refused fill. Added rows can reach the model later than
 * the list itself, which is why several tests show the list or let events run before they read the
 * model. A ListFill takes effect as a whole or leaves the list as it was.
 */
#include "platform/forms/item_views.h"
#include "platform/forms/list_view.h"
#include "platform/forms/tree_view.h"
#include "platform/forms/twips.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>

using pubs::forms::KeyNotUniqueError;
using pubs::forms::ListFill;
using pubs::forms::ListView;

namespace {

// The author list: its columns, and authors with ids as keys.
void addAuthorColumns(ListView& list) {
    // Widths are in twips. Column 0 holds the item's own text and the other four its sub-items 1
    // to 4, so 5 is already an invalid sub-item index in an author list.
    list.addColumn(QStringLiteral("Name"), 2000);
    list.addColumn(QStringLiteral("Address"), 2000);
    list.addColumn(QStringLiteral("City"), 1440);
    list.addColumn(QStringLiteral("State"), 500);
    list.addColumn(QStringLiteral("Zip"), 700);
}

// Builds a zero-padded key of three, two and four digits: 54321 splits into 0, 5 and 4321 and
// gives "000-05-4321". Different numbers below 1000000000 give different keys, so the tests can
// add 200000 items without a clash.
QString authorId(int n) {
    return QStringLiteral("%1-%2-%3")
        .arg(n / 1000000, 3, 10, QLatin1Char('0'))
        .arg(n / 10000 % 100, 2, 10, QLatin1Char('0'))
        .arg(n % 10000, 4, 10, QLatin1Char('0'));
}

QString nameOf(int n) {
    return QStringLiteral("Author%1, Ann").arg(n);
}

// The row comes from add() and not from n, as the list may be empty or hold other items: after a
// clear, addAuthors(list, 4, 1) puts author 4 at row 0. Adding a number the list already holds
// throws for its duplicate key.
void addAuthors(ListView& list, int from, int count) {
    for (int n = from; n < from + count; ++n) {
        const int row = list.add(authorId(n), nameOf(n));
        list.setSubItem(row, 1, QStringLiteral("%1 Bigge Rd.").arg(n));
        list.setSubItem(row, 2, QStringLiteral("Menlo Park"));
        list.setSubItem(row, 3, QStringLiteral("CA"));
        list.setSubItem(row, 4, QStringLiteral("94025"));
    }
}

// A list of `count` authors, shown and laid out.
std::unique_ptr<ListView> shownList(int count) {
    auto list = std::make_unique<ListView>();
    addAuthorColumns(*list);
    addAuthors(*list, 0, count);
    list->resize(500, 300);
    list->show();
    // QVERIFY leaves its function with a plain return, which a function with a result cannot do,
    // so a list that never appears ends the whole program here.
    if (!QTest::qWaitForWindowExposed(list.get()))
        qFatal("the list was not shown");
    return list;
}

// The rectangle is in viewport coordinates, so simulated clicks at this point go to
// list.viewport() and not to the list itself.
QPoint centreOf(const ListView& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

// Every item is found by its key at its row.
void verifyKeys(const ListView& list) {
    // A failed comparison returns from this helper only and the calling test runs on, but Qt Test
    // has recorded the failure by then.
    for (int row = 0; row < list.count(); ++row) {
        // Items with an empty key are skipped, since find() answers -1 for an empty key.
        if (!list.key(row).isEmpty())
            QCOMPARE(list.find(list.key(row)), row);
    }
}

// A view that notes what it reports to a screen reader as it takes the focus: the view itself
// once its focus-in handler has run (the toolkit then reports the view as focused), and each
// current item it reports (a view reports its current item from currentChanged).
template <class View>
class FocusNoted : public View {
public:
    using View::View;
    // Kept in the order of the reports; the test takes the last entry as what a screen reader ends
    // up with.
    QStringList reported;

protected:
    // The base handler runs first, so an item reported from inside it stands before "the view" in
    // the list. A view passes only if its current item is reported after that.
    void focusInEvent(QFocusEvent* event) override {
        View::focusInEvent(event);
        reported.append(QStringLiteral("the view"));
    }
    // Changes without the focus are not noted, so making an item current while the window is set
    // up leaves no entry. The base class must still be called, or the view would not follow its
    // current item. The this-> is needed because hasFocus comes from a base that depends on the
    // template parameter.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (this->hasFocus() && current.isValid())
            reported.append(current.data().toString());
        View::currentChanged(current, previous);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for its namesake. The class has no fields and each test builds its own list, so a test can be
// run alone.
class TestListView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsAreFoundByKey();
    void duplicateKeyChangesNothing_data();
    void duplicateKeyChangesNothing();
    void itemsWithoutKeyAreNeverFound();
    void addWithSubItemsEqualsAddThenSetSubItem();
    void textsComeBackAsGiven_data();
    void textsComeBackAsGiven();
    void invalidUtf8ReadsAsWhenDecoded();
    void rewrittenTextsSurviveCompaction();
    void removeSelectsANeighbourOfTheSelectedItem_data();
    void removeSelectsANeighbourOfTheSelectedItem();
    void clearKeepsTheColumns();
    void clearingGivesBackTheMemory_data();
    void clearingGivesBackTheMemory();
    void selectingFromCodeRaisesNoItemClicked();
    void userSelectionRaisesItemClicked();
    void enterOnTheSelectedItemIsADoubleClick();
    void largeFillReachesTheViewInOneInsertion();
    void fillChecksKeysAtItsEnd_data();
    void fillChecksKeysAtItsEnd();
    void fillTakesItemsWithoutAKey();
    void columnsAndHeadersAreExposed();
    void missingItemsAndSubItemsThrow();
    void aCutTextShowsWholeInItsTip_data();
    void aCutTextShowsWholeInItsTip();
    void columnsWidenToTheirTexts_data();
    void columnsWidenToTheirTexts();
    void lastColumnTakesTheRoomLeft();
    void doubleClickOnADividerFitsTheColumn();
    void aLastColumnOfMoneyStaysWhole();
    void rightAlignedColumnEndsItsTextsAtItsRight();
    void headerClicksSortTheItems_data();
    void headerClicksSortTheItems();
    void sortKeepsTheSelectionAndTheKeys();
    void takingTheFocusNamesTheCurrentItem_data();
    void takingTheFocusNamesTheCurrentItem();
};

void TestListView::itemsAreFoundByKey() {
    ListView list;
    addAuthorColumns(list);
    addAuthors(list, 0, 3);
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.find(authorId(1)), 1);
    QCOMPARE(list.key(2), authorId(2));
    QCOMPARE(list.text(1), nameOf(1));
    QCOMPARE(list.subItem(1, 1), QStringLiteral("1 Bigge Rd."));
    QCOMPARE(list.subItem(1, 4), QStringLiteral("94025"));
    QCOMPARE(list.find(QStringLiteral("999-99-9999")), -1);
    // An unknown key and an empty one both give -1, where a bad row number throws.
    QCOMPARE(list.find(QString()), -1);

    list.setText(1, QStringLiteral("Able, Ann"));
    // The new key replaces the old one in the lookup: from here on authorId(1) must no longer be
    // found, while the sub-items of the row stay as they were.
    list.setKey(1, QStringLiteral("111-11-1111"));
    QCOMPARE(list.text(1), QStringLiteral("Able, Ann"));
    QCOMPARE(list.find(QStringLiteral("111-11-1111")), 1);
    QCOMPARE(list.find(authorId(1)), -1);
    QCOMPARE(list.subItem(1, 2), QStringLiteral("Menlo Park"));
    verifyKeys(list);
}

void TestListView::duplicateKeyChangesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("add") << "add";
    QTest::newRow("addUtf8") << "addUtf8";
    QTest::newRow("setKey") << "setKey";
}

// Each data row tries another way to bring in author 0's key a second time. A refusal must change
// nothing: there are still three items with their keys and texts, and each key still leads to its
// row.
void TestListView::duplicateKeyChangesNothing() {
    QFETCH(QString, how);
    ListView list;
    addAuthorColumns(list);
    addAuthors(list, 0, 3);
    try {
        if (how == QStringLiteral("setKey"))
            list.setKey(2, authorId(0));
        else if (how == QStringLiteral("addUtf8"))
            list.addUtf8(authorId(0).toStdString(), "Other, Otto", {"x"});
        else
            list.add(authorId(0), QStringLiteral("Other, Otto"));
        // Reached only when no exception came. QFAIL returns from the test, so the comparisons
        // below do not run on a list that took the key.
        QFAIL("a duplicate key was accepted");
    } catch (const KeyNotUniqueError& error) {
        QCOMPARE(error.number(), 35602);
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Key is not unique in collection"));
    }
    QCOMPARE(list.count(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(list.key(row), authorId(row));
        QCOMPARE(list.text(row), nameOf(row));
    }
    verifyKeys(list);
}

// The strings after the name fill sub-items 1, 2, 3 and 4 in turn, so "94025" in fourth place
// equals setSubItem(row, 4, ...). Sub-items that are left out read as empty strings, just like
// those given as empty.
void TestListView::addWithSubItemsEqualsAddThenSetSubItem() {
    ListView list;
    addAuthorColumns(list);
    const int one = list.add(authorId(1), nameOf(1));
    list.setSubItem(one, 1, QStringLiteral("Bigge Rd."));
    list.setSubItem(one, 4, QStringLiteral("94025"));
    const int two = list.add(authorId(2), nameOf(2),
                             {QStringLiteral("Bigge Rd."), QString(), QString(), QStringLiteral("94025")});
    const int bare = list.add(authorId(3), nameOf(3), {});
    for (int s = 1; s <= 4; ++s) {
        QCOMPARE(list.subItem(two, s), list.subItem(one, s));
        QCOMPARE(list.subItem(bare, s), QString());
    }
    QCOMPARE(list.find(authorId(2)), two);
    // Two refusals, for a key in use and for five sub-items where five columns leave room for
    // four. Neither may leave a row behind, as the count of 3 checks.
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, list.add(authorId(2), nameOf(2), {QStringLiteral("x")}));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             list.add(authorId(4), nameOf(4), {QString(), QString(), QString(), QString(), QString()}));
    QCOMPARE(list.count(), 3);
}

// Empty keys may repeat, for they take no part in the lookup. Setting an empty key also releases
// the old one: "K" is refused for item 1 while item 0 has it, and accepted once item 0 has given
// it up.
void TestListView::itemsWithoutKeyAreNeverFound() {
    ListView list;
    addAuthorColumns(list);
    list.add({}, QStringLiteral("first"));
    list.add({}, QStringLiteral("second"));
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.key(1), QString());
    QCOMPARE(list.find(QString()), -1);

    list.setKey(0, QStringLiteral("K"));
    QCOMPARE(list.find(QStringLiteral("K")), 0);
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, list.setKey(1, QStringLiteral("K")));
    list.setKey(0, QString());
    QCOMPARE(list.find(QStringLiteral("K")), -1);
    list.setKey(1, QStringLiteral("K"));
    QCOMPARE(list.find(QStringLiteral("K")), 1);
}

void TestListView::textsComeBackAsGiven_data() {
    // The rows differ in bytes as well as in characters: 200 times x is 200 bytes of UTF-8, 70000
    // times U+00E9 is 140000 bytes, and U+1F600 takes two QChars but four bytes.
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("White, Johnson");
    QTest::newRow("accents") << QStringLiteral("Zielińska, Åsa");
    QTest::newRow("beyond the basic plane") << QStringLiteral("Smile \U0001F600");
    QTest::newRow("over 127 bytes") << QString(200, QLatin1Char('x'));
    QTest::newRow("longer than a block") << QString(70000, QChar(0x00e9));
    QTest::newRow("empty") << QString();
}

void TestListView::textsComeBackAsGiven() {
    QFETCH(QString, text);
    // First in the list, and then after others, with items following each time.
    ListView list;
    addAuthorColumns(list);
    // The text serves as key, item text and sub-item 3 at once. The digits appended to the keys of
    // the later items keep them distinct, and keep them from being empty in the row with the empty
    // text.
    const int first = list.add(text, text);
    list.setSubItem(first, 3, text);
    addAuthors(list, 1, 2);
    const int row = list.add(text + QLatin1Char('2'), text);
    list.setSubItem(row, 3, text);
    addAuthors(list, 4, 2);
    // The same texts given as UTF-8, as a fill from the engine gives them.
    const std::string utf8 = text.toStdString();
    // The braces give sub-items 1 to 3, the first two empty. Rows 0 to 5 are taken by now, so this
    // item gets row 6.
    const int fromUtf8 = list.addUtf8(utf8 + '3', utf8, {{}, {}, utf8});
    for (const int item : {first, row, fromUtf8}) {
        QCOMPARE(list.text(item), text);
        QCOMPARE(list.subItem(item, 3), text);
        QCOMPARE(list.subItem(item, 2), QString());
    }
    QCOMPARE(list.key(row), text + QLatin1Char('2'));
    // With the empty text the first item has no key, hence -1.
    QCOMPARE(list.find(text), text.isEmpty() ? -1 : first);
    QCOMPARE(list.find(text + QLatin1Char('3')), fromUtf8);
    // Author 4 was added right after row 3, so a text of 140000 bytes beside it must not disturb
    // what it reads.
    QCOMPARE(list.text(row + 1), nameOf(4));
    QCOMPARE(list.subItem(1, 4), QStringLiteral("94025"));
    // Lets rows still pending reach the model before it is read through an index.
    QCoreApplication::processEvents();
    QCOMPARE(list.model()->index(row, 3).data().toString(), text);
    verifyKeys(list);
}

// Bytes that are not valid UTF-8 must read back just as QString::fromUtf8 decodes them, in text,
// sub-item and key alike. The lookup has to agree: an item added from raw bytes is found by its
// decoded key, and adding the decoded key again is a duplicate.
void TestListView::invalidUtf8ReadsAsWhenDecoded() {
    // A stray continuation byte, a truncated sequence, an overlong form and a valid letter.
    const std::string bytes = "id\x80-\xe2\x82-\xc0\xaf-\xc3\xa9";
    const QString decoded = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    ListView list;
    addAuthorColumns(list);
    const int item = list.addUtf8(bytes, bytes, {bytes});
    QCOMPARE(list.text(item), decoded);
    QCOMPARE(list.subItem(item, 1), decoded);
    QCOMPARE(list.key(item), decoded);
    QCOMPARE(list.find(decoded), item);
    // Here the item text comes in pieces, which are joined to one text. The first piece ends in a
    // complete letter, so it decodes alike alone or joined to the others.
    const int joined = list.addUtf8("id", {bytes, ", ", "Ann"}, {});
    QCOMPARE(list.text(joined), decoded + QStringLiteral(", Ann"));
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, list.add(decoded, QStringLiteral("again")));
}

void TestListView::rewrittenTextsSurviveCompaction() {
    ListView list;
    addAuthorColumns(list);
    addAuthors(list, 0, 2000);
    // Each round rewrites every record, so old ones pile up and are compacted many times.
    for (int round = 0; round < 20; ++round) {
        // The removed rows lie high: 1999 in round 0, 1991 in round 1, down to 1847 in round 19.
        // Rows below that never shift, which is why row 100 still has author 100's key and rows 0
        // to 19 have the key of their round.
        list.remove(list.count() - 1 - round * 7);
        // Runs after the removal, so each text carries the row its item has then. Nothing is
        // removed after the last round's texts are written, so they still match their rows in the
        // checks below.
        for (int row = 0; row < list.count(); ++row)
            list.setSubItem(row, 2, QStringLiteral("City %1 of round %2").arg(row).arg(round));
        list.setKey(round, QStringLiteral("key of round %1").arg(round));
    }
    QCOMPARE(list.count(), 1980);
    for (int row = 0; row < list.count(); ++row) {
        QCOMPARE(list.subItem(row, 2), QStringLiteral("City %1 of round 19").arg(row));
        QCOMPARE(list.subItem(row, 4), QStringLiteral("94025"));
    }
    QCOMPARE(list.key(5), QStringLiteral("key of round 5"));
    QCOMPARE(list.text(5), nameOf(5));
    QCOMPARE(list.key(100), authorId(100));
    verifyKeys(list);
}

void TestListView::removeSelectsANeighbourOfTheSelectedItem_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("selectedAfter");  // the key of the item selected then
    // Removing the selected row 2 of 5 passes the selection to the next item, author 3. Removing
    // the selected last row has no next item, so the one before it takes over. When another item
    // goes, the selection stays with its item even if the row changes: author 3 moves from row 3
    // to row 2.
    QTest::newRow("selected in the middle") << 5 << 2 << 2 << authorId(3);
    QTest::newRow("selected last") << 5 << 4 << 4 << authorId(3);
    QTest::newRow("selected first") << 5 << 0 << 0 << authorId(1);
    QTest::newRow("other before the selected") << 5 << 3 << 1 << authorId(3);
    QTest::newRow("other after the selected") << 5 << 1 << 3 << authorId(1);
    QTest::newRow("nothing selected") << 5 << -1 << 2 << QString();
    QTest::newRow("only item") << 1 << 0 << 0 << QString();
}

void TestListView::removeSelectsANeighbourOfTheSelectedItem() {
    QFETCH(int, items);
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(QString, selectedAfter);
    auto list = shownList(items);
    QSignalSpy clicked(list.get(), &ListView::itemClicked);
    list->setSelectedItem(selected);
    // The selection that moves because of a removal must raise no itemClicked, and the model must
    // have one row less as soon as remove() returns, with no events run in between.
    list->remove(removed);

    QCOMPARE(list->count(), items - 1);
    QCOMPARE(list->model()->rowCount(), items - 1);
    QCOMPARE(list->find(authorId(removed)), -1);
    verifyKeys(*list);
    const int row = list->selectedItem();
    QCOMPARE(row == -1 ? QString() : list->key(row), selectedAfter);
    QCOMPARE(clicked.count(), 0);
}

void TestListView::clearingGivesBackTheMemory_data() {
    QTest::addColumn<bool>("tree");
    QTest::newRow("list") << false;
    QTest::newRow("tree") << true;
}

// A list or tree of many items, once cleared, holds no more memory than it did before, its key
// table and item tables included: the next fill may be small, or never come.
void TestListView::clearingGivesBackTheMemory() {
    QFETCH(bool, tree);
    // uordblks leaves out the blocks that glibc maps on their own, which it does for large
    // allocations, so hblkhd is added. Without it a big table left behind would not show in the
    // figure.
    const auto heapInUse = [] {
        malloc_trim(0);
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    constexpr int kItems = 200000;
    // List, columns and tree all exist before the first measurement, so what they cost when empty
    // is part of `before` and the difference is what the items left behind.
    ListView list;
    addAuthorColumns(list);
    pubs::forms::TreeView treeView;
    const qint64 before = heapInUse();
    if (tree) {
        for (int n = 0; n < kItems; ++n) {
            const std::string id = authorId(n).toStdString();
            treeView.addUtf8(id, id);
        }
        treeView.clear();
    } else {
        ListFill fill(list);
        for (int n = 0; n < kItems; ++n)
            list.addUtf8(authorId(n).toStdString(), "Author, Ann", {"1 Bigge Rd.", "Menlo Park", "CA", "94025"});
        // The fill has to be finished before the find() below, which throws while a fill is open.
        fill.finish();
        QCOMPARE(list.find(authorId(kItems - 1)), kItems - 1);
        list.clear();
    }
    // Runs whatever was left to the event loop, so that it is not counted as memory held.
    QCoreApplication::processEvents();
    const qint64 held = heapInUse() - before;
    // 256 KiB over 200000 items is about 1.3 bytes for each, so a table that still had room for
    // one pointer per item would fail.
    QVERIFY2(held < 256 * 1024, qPrintable(QString::number(held)));
}

// Clearing takes away items, keys and selection but leaves the columns at their widths. The author
// added afterwards checks that the lookup starts afresh: author 4, once at row 4, is now found at
// row 0.
void TestListView::clearKeepsTheColumns() {
    auto list = shownList(10);
    const int stateWidth = list->header()->sectionSize(3);
    list->setSelectedItem(4);
    list->clear();
    QCOMPARE(list->count(), 0);
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->selectedItem(), -1);
    QCOMPARE(list->find(authorId(4)), -1);
    QCOMPARE(list->columnCount(), 5);
    QCOMPARE(list->header()->sectionSize(3), stateWidth);

    addAuthors(*list, 4, 1);
    QCOMPARE(list->find(authorId(4)), 0);
    QCOMPARE(list->subItem(0, 4), QStringLiteral("94025"));
}

// A selection made in code also sets the current item and scrolls to it, but raises no signal. Row
// 150 of 200 is far below what a list 300 pixels high shows from its top, so it is in the viewport
// only if the list scrolled. Selecting -1 takes the selection away.
void TestListView::selectingFromCodeRaisesNoItemClicked() {
    auto list = shownList(200);
    QSignalSpy clicked(list.get(), &ListView::itemClicked);
    list->setSelectedItem(150);
    QCOMPARE(list->selectedItem(), 150);
    QCOMPARE(list->currentIndex().row(), 150);
    const QRect shown = list->visualRect(list->model()->index(150, 0));
    QVERIFY(list->viewport()->rect().contains(shown));
    list->setSelectedItem(-1);
    QCOMPARE(list->selectedItem(), -1);
    QCOMPARE(clicked.count(), 0);
}

// The count of itemClicked runs on through the test: 1 after the first click, 2 after a click on
// the same item, 3 after Space, 4 after the double click.
void TestListView::userSelectionRaisesItemClicked() {
    auto list = shownList(8);
    QSignalSpy clicked(list.get(), &ListView::itemClicked);
    QSignalSpy doubleClicked(list.get(), &ListView::itemDoubleClicked);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, 2));
    QCOMPARE(list->selectedItem(), 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(0).toInt(), 2);

    // A click on the selected item is an item click too, and so is Space on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, 2));
    QCOMPARE(clicked.count(), 2);
    QTest::keyClick(list.get(), Qt::Key_Space);
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.last().at(0).toInt(), 2);

    // What a double click delivers: press, release, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, 5));
    // Together with the plain click before it and the release after it, this must give one
    // itemClicked and one itemDoubleClicked, so the count goes from 3 to 4 and not to 5.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centreOf(*list, 5));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centreOf(*list, 5));
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(doubleClicked.last().at(0).toInt(), 5);
    QCOMPARE(clicked.count(), 4);
    QCOMPARE(clicked.last().at(0).toInt(), 5);

    // Moving with the arrow keys is a user's choice too and raises itemClicked with the new row,
    // here from 5 to 6.
    QTest::keyClick(list.get(), Qt::Key_Down);
    QCOMPARE(list->selectedItem(), 6);
    QCOMPARE(clicked.last().at(0).toInt(), 6);
    const int clicks = static_cast<int>(clicked.count());

    // Neither a click below the last item nor a Ctrl+click takes the selection away.
    QVERIFY(centreOf(*list, 7).y() < list->viewport()->height() - 30);
    // Two pixels above the viewport's bottom is below item 7, whose centre the check above puts
    // more than 30 pixels away from that edge. This click and the Ctrl+click on item 6 add one
    // itemClicked between them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(10, list->viewport()->height() - 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(*list, 6));
    QCOMPARE(list->selectedItem(), 6);
    QCOMPARE(clicked.count(), clicks + 1);
}

void TestListView::enterOnTheSelectedItemIsADoubleClick() {
    auto list = shownList(8);
    QSignalSpy doubleClicked(list.get(), &ListView::itemDoubleClicked);
    QTest::keyClick(list.get(), Qt::Key_Return);  // nothing is selected yet
    QCOMPARE(doubleClicked.count(), 0);

    list->setSelectedItem(3);
    // Of these three key presses Return and the keypad's Enter count as double clicks and
    // Shift+Return does not, which gives 2.
    QTest::keyClick(list.get(), Qt::Key_Return);
    QTest::keyClick(list.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(list.get(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(doubleClicked.count(), 2);
    QCOMPARE(doubleClicked.at(0).at(0).toInt(), 3);
    QCOMPARE(doubleClicked.at(1).at(0).toInt(), 3);

    // A list whose window acts on no double click leaves Enter to the dialog's default button.
    QDialog dialog;
    // Nothing is connected to this list's itemDoubleClicked, so Return has to reach the dialog,
    // whose default button accepts it. In the first half of the test the QSignalSpy is itself a
    // connection to the signal, so there the list acts on the key.
    auto* inDialog = new ListView(&dialog);
    addAuthorColumns(*inDialog);
    addAuthors(*inDialog, 0, 3);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    inDialog->setSelectedItem(1);
    inDialog->setFocus();
    QTest::keyClick(inDialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestListView::largeFillReachesTheViewInOneInsertion() {
    constexpr int kItems = 100000;
    ListView list;
    addAuthorColumns(list);
    // Attached while the list is empty, so that the tester follows every change of the model from
    // the first insertion on.
    QAbstractItemModelTester tester(list.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    addAuthors(list, 0, kItems);
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // The 100000 items were added by single calls, yet the view must hear of them once. Arguments
    // 1 and 2 of rowsInserted are the first and the last new row, here 0 and 99999.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(inserted.first().at(2).toInt(), kItems - 1);
    QCOMPARE(list.model()->rowCount(), kItems);
    QCOMPARE(list.model()->index(kItems - 1, 1).data().toString(),
             QStringLiteral("%1 Bigge Rd.").arg(kItems - 1));
    QCOMPARE(list.find(authorId(54321)), 54321);

    // Changes that follow pending rows keep the view in step: the tester checks every signal.
    list.remove(10);
    // The removal leaves 99999 items, so the five new ones take rows 99999 to 100003. Author
    // 100004 is the last of them and is found at row 100003, which is also the row selected below.
    addAuthors(list, kItems, 5);
    list.setText(3, QStringLiteral("Changed, Carl"));
    list.setSelectedItem(kItems + 3);
    QCOMPARE(list.model()->rowCount(), list.count());
    QCOMPARE(list.model()->index(3, 0).data().toString(), QStringLiteral("Changed, Carl"));
    QCOMPARE(list.find(authorId(kItems + 4)), kItems + 3);

    QSignalSpy clicked(&list, &ListView::itemClicked);
    // Home moves from the last row to the first as a user would, so it raises the one itemClicked;
    // the selection set in code before it happened before the spy was made and would not count
    // anyway.
    QTest::keyClick(&list, Qt::Key_Home);
    QCOMPARE(list.selectedItem(), 0);
    QCOMPARE(clicked.count(), 1);
}

// Keys may be empty, in a fill as anywhere: such items are neither refused nor found.
void TestListView::fillTakesItemsWithoutAKey() {
    // Two items stand here before the fill, so the fill adds rows 2, 3 and 4, with author 7 in the
    // middle. Its two empty keys do not count as duplicates of each other, and author 1 from
    // before the fill is still found.
    auto list = shownList(2);
    ListFill fill(*list);
    list->addUtf8("", "Nokey, Nina", {});
    list->addUtf8(authorId(7).toStdString(), nameOf(7).toStdString(), {});
    list->addUtf8("", "Nokey, Nora", {});
    fill.finish();
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->find(authorId(7)), 3);
    QCOMPARE(list->find(authorId(1)), 1);
    QCOMPARE(list->text(4), QStringLiteral("Nokey, Nora"));
    QCOMPARE(list->find(QString()), -1);
}

void TestListView::fillChecksKeysAtItsEnd_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("shownDuringFill");
    // The two duplicates differ in where the key was first used: author 103 comes from the same
    // fill, author 1 stood in the list before it. With shownDuringFill events run at author 2503,
    // halfway, so the view may already know of rows that then have to be taken back.
    QTest::newRow("finished") << "finished" << false;
    QTest::newRow("a key twice in the fill") << "twice in the fill" << false;
    QTest::newRow("a key of an item before the fill") << "before the fill" << true;
    QTest::newRow("left by an exception") << "exception" << true;
}

// A fill either adds every item with its key found, or leaves the list as it was.
void TestListView::fillChecksKeysAtItsEnd() {
    QFETCH(QString, ending);
    QFETCH(bool, shownDuringFill);
    constexpr int kBefore = 3;
    constexpr int kFilled = 5000;
    auto list = shownList(kBefore);
    QAbstractItemModelTester tester(list->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    bool refused = false;
    try {
        // The fill lives inside the try block and is gone before the checks below. When the
        // exception passes through, finish() is never reached, and leaving the block must be
        // enough to put the list back.
        ListFill fill(*list);
        for (int n = kBefore; n < kBefore + kFilled; ++n) {
            list->addUtf8(authorId(n).toStdString(), nameOf(n).toStdString(), {"x"});
            if (n == kBefore + kFilled / 2 && shownDuringFill)
                QCoreApplication::processEvents();  // the view is told of the rows so far
        }
        // Lookup by key is refused while a fill is open, even for an item that was there before
        // it.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, list->find(authorId(0)));
        if (ending == QStringLiteral("twice in the fill"))
            list->addUtf8(authorId(kBefore + 100).toStdString(), "Again, Ann", {});
        else if (ending == QStringLiteral("before the fill"))
            list->add(authorId(1), QStringLiteral("Again, Ann"));
        else if (ending == QStringLiteral("exception"))
            throw std::runtime_error("the rows could not be read");
        fill.finish();
    } catch (const KeyNotUniqueError&) {
        refused = true;
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(refused, ending == QStringLiteral("twice in the fill") ||
                          ending == QStringLiteral("before the fill"));
    const int expected = ending == QStringLiteral("finished") ? kBefore + kFilled : kBefore;
    QCOMPARE(list->count(), expected);
    QCoreApplication::processEvents();
    // The model has to agree with the list after events have run: 5003 rows when the fill was
    // finished, and 3 otherwise, whether or not the view had been told of more.
    QCOMPARE(list->model()->rowCount(), expected);
    verifyKeys(*list);
    QCOMPARE(list->find(authorId(kBefore + 10)), ending == QStringLiteral("finished") ? kBefore + 10 : -1);
    // The list goes on as usual: a later item's key is checked at once.
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, list->add(authorId(2), nameOf(2)));
    // Author 5003 gets the row after the last one: 5003 after a finished fill, 3 after one undone.
    // Its text repeats author 0's, which is allowed because only keys have to be unique.
    QCOMPARE(list->add(authorId(kBefore + kFilled), nameOf(0)), expected);
}

void TestListView::columnsAndHeadersAreExposed() {
    ListView list;
    list.setObjectName(QStringLiteral("penroll"));
    addAuthorColumns(list);
    addAuthors(list, 0, 3);
    // Much narrower than the five columns together, so that the horizontal scroll bar has
    // something to scroll.
    list.resize(200, 150);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QCOMPARE(list.columnCount(), 5);
    QCOMPARE(list.columnHeader(3), QStringLiteral("State"));
    QCOMPARE(list.columnWidthTwips(3), 500);
    QCOMPARE(list.model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Zip"));
    // A column is at least as wide as its twips and as its header text. For "State" the header
    // decides: 500 twips are 33 pixels at 96 to the inch, less than the text with its margins.
    for (int column = 0; column < list.columnCount(); ++column) {
        QVERIFY(list.header()->sectionSize(column) >=
                pubs::forms::twipsToPixelsX(list.columnWidthTwips(column)));
        QVERIFY(list.header()->sectionSize(column) >= list.header()->sectionSizeHint(column));
    }
    // 2000 twips at 96 pixels to the inch: 2000 / 1440 * 96 = 133.3, so 133.
    QCOMPARE(list.header()->sectionSize(0), 133);
    QVERIFY(list.horizontalScrollBar()->maximum() > 0);
    // A column narrower than its header text is as wide as the text needs in the font the
    // header paints it in, between the style's margins, and no wider.
    const int margin = list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list.header());
    QCOMPARE(list.header()->sectionSize(3),
             list.header()->fontMetrics().size(0, QStringLiteral("State")).width() + 2 * margin);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(accessible);
    // Without an accessible name of its own the list gives a screen reader its object name. Once
    // an accessible name is set it wins, and the change of the object name that follows has no
    // effect.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("penroll"));
    QVERIFY(accessible->tableInterface());
    QCOMPARE(accessible->tableInterface()->columnDescription(1), QStringLiteral("Address"));

    list.setAccessibleName(QStringLiteral("Authors"));
    list.setObjectName(QStringLiteral("renamed"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Authors"));
}

// With two items and five columns, rows 0 and 1 and sub-items 1 to 4 exist. Setting sub-item 0 is
// refused although there is a column 0, because that column holds the item text, which setText
// changes. No refused call may change the number of items.
void TestListView::missingItemsAndSubItemsThrow() {
    ListView list;
    addAuthorColumns(list);
    addAuthors(list, 0, 2);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.text(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.key(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setText(2, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setSubItem(0, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setSubItem(0, 5, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.subItem(0, 5));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.remove(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.setSelectedItem(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.columnHeader(5));
    QCOMPARE(list.count(), 2);
}

void TestListView::columnsWidenToTheirTexts_data() {
    QTest::addColumn<bool>("shownFirst");  // the list is on screen before its items come
    QTest::newRow("items before the list is shown") << false;
    QTest::newRow("items while it is shown") << true;
}

// A column widens to the texts that come and change, never narrows, and keeps its width in
// twips where its texts fit it.
void TestListView::columnsWidenToTheirTexts() {
    QFETCH(bool, shownFirst);
    ListView list;
    addAuthorColumns(list);
    list.resize(900, 300);
    if (shownFirst) {
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }
    const QString longCity = QStringLiteral("Llanfairpwllgwyngyll-on-the-Water");
    // Only the city is too long for its column. The address fits 2000 twips, so column 1 must stay
    // at exactly that width below.
    const int row = list.add(QStringLiteral("1"), QStringLiteral("Castellanos, Inés"),
                             {QStringLiteral("221 Alameda Real"), longCity, QStringLiteral("CA"),
                              QStringLiteral("94025")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    // Reads the text anew at each call, so the same check serves the first address and the longer
    // one set later.
    const auto cellFits = [&](int column) {
        const QString text = column == 0 ? list.text(row) : list.subItem(row, column);
        return list.fontMetrics().horizontalAdvance(text) < list.header()->sectionSize(column);
    };
    QVERIFY(cellFits(2));
    QVERIFY(list.header()->sectionSize(2) > pubs::forms::twipsToPixelsX(1440));
    QCOMPARE(list.header()->sectionSize(1), pubs::forms::twipsToPixelsX(2000));
    // The state's text needs no extra room, so the larger of the column's twips and its header
    // decides.
    QCOMPARE(list.header()->sectionSize(3), std::max(pubs::forms::twipsToPixelsX(500),
                                                     list.header()->sectionSizeHint(3)));

    // Kept to compare with after the short "Gary" has replaced the long city: the column must stay
    // as wide as it was, while the longer address widens column 1.
    const int cityWidth = list.header()->sectionSize(2);
    list.setSubItem(row, 2, QStringLiteral("Gary"));
    list.setSubItem(row, 1, QStringLiteral("1600 Quarry Hill Road, Building C, Suite 4711"));
    QCoreApplication::processEvents();
    QCOMPARE(list.header()->sectionSize(2), cityWidth);
    QVERIFY(cellFits(1));
}

// At 900 pixels the list is wider than its columns ask for. The last column must take what the
// first four leave, so all five add up to the viewport's width exactly and nothing is left to
// scroll.
void TestListView::lastColumnTakesTheRoomLeft() {
    const auto list = shownList(3);
    list->resize(900, 300);
    QCoreApplication::processEvents();
    const QHeaderView* header = list->header();
    int others = 0;
    for (int column = 0; column + 1 < list->columnCount(); ++column)
        others += header->sectionSize(column);
    QCOMPARE(others + header->sectionSize(4), list->viewport()->width());
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

// Transaction's accounts: a name and a balance that stands right. Too narrow for both, the list
// cuts the name, never the money; given room, both are whole; it asks its window for the room
// the money needs; and a column the user sized keeps its width.
void TestListView::aLastColumnOfMoneyStaysWhole() {
    ListView list;
    list.addColumn(QStringLiteral("Customer"), 1500);
    list.addColumn(QStringLiteral("Balance"), 900, pubs::forms::lvwColumnRight);
    const QString name = QStringLiteral("\u0141ucja Wr\u00f3blewska-Kowalczykowa");
    const QString money = QStringLiteral("$9876543210.99");
    list.add(QStringLiteral("1"), name, {money});
    const int nameWidth = list.fontMetrics().horizontalAdvance(name);
    const int moneyWidth = list.fontMetrics().horizontalAdvance(money);
    // The least width the list asks for has to cover the whole balance and the header of the name
    // column. The 20 pixels added below are still too few for the long name, so that one is cut.
    QVERIFY(list.minimumSizeHint().width() >= moneyWidth + list.header()->sectionSizeHint(0));
    list.resize(list.minimumSizeHint().width() + 20, 150);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.header();
    // The money is whole when its column is wide enough for it and starts far enough to the left
    // for that width to end inside the viewport. The first part alone would miss a column scrolled
    // or pushed out of sight.
    const auto moneyWhole = [&] {
        return header->sectionViewportPosition(1) + moneyWidth <= list.viewport()->width() &&
               header->sectionSize(1) >= moneyWidth;
    };
    QVERIFY(moneyWhole());
    QVERIFY(header->sectionSize(0) < nameWidth);

    list.resize(nameWidth + moneyWidth + 80, 150);
    QCoreApplication::processEvents();
    QVERIFY(moneyWhole());
    QVERIFY(header->sectionSize(0) >= nameWidth);

    // Resizing the section from outside the list stands for a drag of its divider. The list must
    // take 40 pixels as the user's choice and keep them, even though the next resize gives it 40
    // pixels more room.
    header->resizeSection(0, 40);  // the user narrowed it
    list.resize(nameWidth + moneyWidth + 120, 150);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(0), 40);
}

void TestListView::doubleClickOnADividerFitsTheColumn() {
    const auto list = shownList(3);
    QHeaderView* header = list->header();
    header->resizeSection(0, 30);  // the user narrowed it
    // The last pixel of the first section, where the header takes the mouse as being on the
    // divider. For a header that is not scrolled this is x = 29, and the double click has to land
    // there rather than on the caption.
    const int divider = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(divider, header->height() / 2));
    // As wide as its widest text with the cell's margins, a few pixels.
    int widest = header->sectionSizeHint(0);
    for (int row = 0; row < list->count(); ++row)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->text(row)));
    // The lower bound alone would also accept a column widened without need, so the width may
    // exceed the widest text or header by no more than 12 pixels.
    QVERIFY2(header->sectionSize(0) >= widest && header->sectionSize(0) <= widest + 12,
             qPrintable(QString::number(header->sectionSize(0))));
}

// Money in a right-aligned column: the texts end at the column's right, whatever their length.
void TestListView::rightAlignedColumnEndsItsTextsAtItsRight() {
    ListView list;
    list.addColumn(QStringLiteral("Customer"), 1440);
    list.addColumn(QStringLiteral("Balance"), 1440, pubs::forms::lvwColumnRight);
    list.addColumn(QStringLiteral("Note"), 1440);
    list.add(QStringLiteral("k1"), QStringLiteral("Ann Able"), {QStringLiteral("$1250.00")});
    list.add(QStringLiteral("k2"), QStringLiteral("Bob Baker"), {QStringLiteral("$0.50")});
    list.resize(600, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
    list.setStyleSheet(QString());
    // The alignment is read from what is drawn. The pixel at the bottom right lies below the two
    // rows and so gives the background colour to compare with.
    const QImage picture = list.viewport()->grab().toImage();
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    // The inked columns of pixels of one cell, from its left.
    const auto inked = [&](int row) {
        // Finds the first and the last x in the cell with a pixel unlike the background, counted
        // from the cell's left. A cell with nothing drawn gives -1 for both.
        const QRect cell = list.visualRect(list.model()->index(row, 1));
        int first = -1, last = -1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (picture.pixelColor(x, y) != background) {
                    if (first < 0)
                        first = x - cell.left();
                    last = x - cell.left();
                }
        return std::pair{first, last};
    };
    const auto [longFirst, longLast] = inked(0);
    const auto [shortFirst, shortLast] = inked(1);
    QVERIFY(longFirst >= 0 && shortFirst >= 0);
    // Right alignment shows as equal ends, to within a pixel, and unequal starts: "$0.50" begins
    // further right than "$1250.00". The last check puts the common end in the last quarter of the
    // column, so texts that end together further left fail.
    QVERIFY2(std::abs(longLast - shortLast) <= 1, qPrintable(QStringLiteral("%1 %2").arg(longLast).arg(shortLast)));
    QVERIFY(shortFirst > longFirst);
    const int width = list.header()->sectionSize(1);
    QVERIFY(shortLast > width * 3 / 4);
}

void TestListView::headerClicksSortTheItems_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("names");  // the item texts in the order shown
    // Zips as numbers (9 before 10), names as words (case alike, Ä as A: Äbe before able);
    // equal cities keep their order.
    QTest::newRow("by name") << 0 << 1 << QStringList{"Äbe", "able", "Baker", "Carr", "Dunn"};
    // Clicks on one header alternate the order: an odd number leaves it ascending, an even number
    // descending.
    QTest::newRow("by name, the other way") << 0 << 2 << QStringList{"Dunn", "Carr", "Baker", "able", "Äbe"};
    // As numbers the zips run 9, 9.5, 10, 95, 100. As plain text 10 and 100 would come before 9,
    // and Baker would stand first.
    QTest::newRow("by zip, as numbers") << 4 << 1 << QStringList{"Carr", "Dunn", "Baker", "able", "Äbe"};
    // Baker and able are both in Oakland. Baker was added first and so stays ahead, though by name
    // able would come first.
    QTest::newRow("by city, equal ones in order") << 2 << 1 << QStringList{"Äbe", "Dunn", "Baker", "able", "Carr"};
    QTest::newRow("by zip, three clicks") << 4 << 3 << QStringList{"Carr", "Dunn", "Baker", "able", "Äbe"};
}

void TestListView::headerClicksSortTheItems() {
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, names);
    ListView list;
    addAuthorColumns(list);
    list.sortByHeaderClicks();
    const QStringList rows[] = {{"Baker", "b", "Oakland", "CA", "10"},   {"able", "a", "Oakland", "CA", "95"},
                                {"Carr", "c", "Zurich", "ZH", "9"},      {"Äbe", "d", "Basel", "BS", "100"},
                                {"Dunn", "e", "Berlin", "BE", "9.5"}};
    // The name is both key and text. The other four strings become sub-items 1 to 4, so the zip
    // ends up in column 4.
    for (const QStringList& r : rows)
        list.add(r[0], r[0], {r[1], r[2], r[3], r[4]});
    list.resize(600, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.text(0), QStringLiteral("Baker"));  // the order of the fill until a click
    QHeaderView* header = list.header();
    // Ten pixels into the section is clear of the divider, where a press would resize the column
    // instead of sorting.
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    // The order is read from the model and again from the list. Sorting moves the items
    // themselves, so text(row), the model and the key lookup must all agree on the new rows.
    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown.append(list.model()->index(row, 0).data().toString());
    QCOMPARE(shown, names);
    for (int row = 0; row < list.count(); ++row)
        QCOMPARE(list.text(row), names[row]);
    verifyKeys(list);
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);

    // An item added afterwards stands at the end, and the header no longer claims an order.
    list.add(QStringLiteral("Aaron"), QStringLiteral("Aaron"));
    // The header is read after events have run. A sort section of -1 means that no column shows
    // the sort arrow.
    QCoreApplication::processEvents();
    QCOMPARE(list.text(list.count() - 1), QStringLiteral("Aaron"));
    QCOMPARE(header->sortIndicatorSection(), -1);
}

// Two clicks turn the order round, so the item at row 3 of 30 goes to 30 - 1 - 3 = 26. That holds
// only if the numbers in the names compare as numbers: in plain text order Author9 would come
// first here, not Author29.
void TestListView::sortKeepsTheSelectionAndTheKeys() {
    const auto list = shownList(30);
    list->sortByHeaderClicks();
    QSignalSpy clicked(list.get(), &ListView::itemClicked);
    list->setSelectedItem(3);
    const QString key = list->key(3);
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    QCOMPARE(list->text(0), nameOf(29));
    QCOMPARE(list->find(key), list->count() - 1 - 3);
    // Selection and current item go with the item to its new row, and the sort raises no
    // itemClicked for it.
    QCOMPARE(list->selectedItem(), list->find(key));
    QCOMPARE(list->currentIndex().row(), list->find(key));
    QCOMPARE(clicked.count(), 0);
    verifyKeys(*list);
    // Removes by the row that the lookup gives after the sort; the other keys must then still lead
    // to their items.
    list->remove(list->find(key));
    QCOMPARE(list->find(key), -1);
    verifyKeys(*list);
}

// Supplies main(), which sets up the application and runs the slots. The class with Q_OBJECT is
// defined in a .cpp file, so its generated .moc has to be included after it.
QTEST_MAIN(TestListView)
#include "tst_list_view.moc"

void TestListView::takingTheFocusNamesTheCurrentItem_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("current");  // -1: none yet, the view makes the first item current
    for (const char* view : {"list view", "tree view", "plain list", "combo box's list"}) {
        QTest::addRow("%s, no current item", view) << QString::fromLatin1(view) << -1;
        QTest::addRow("%s, the second current", view) << QString::fromLatin1(view) << 1;
    }
}

// Tab into a view, as a screen reader meets it: the last focus reported is the current item,
// not the view, whose own name says nothing of where the arrow keys start.
void TestListView::takingTheFocusNamesTheCurrentItem() {
    QFETCH(QString, view);
    QFETCH(int, current);
    const QStringList names = {QStringLiteral("Able"), QStringLiteral("Baker"), QStringLiteral("Carr")};
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    QAbstractItemView* shown = nullptr;
    QComboBox* combo = nullptr;  // the view is its drop-down list
    // Points into the view, which the window owns directly or through the combo box, so it stays
    // valid until the test ends.
    const QStringList* reported = nullptr;
    if (view == QLatin1String("list view")) {
        auto* list = new FocusNoted<ListView>(&window);
        list->addColumn(QStringLiteral("Name"), 2000);
        for (const QString& name : names)
            list->add(name, name);
        shown = list;
        reported = &list->reported;
    } else if (view == QLatin1String("tree view")) {
        auto* tree = new FocusNoted<pubs::forms::TreeView>(&window);
        for (const QString& name : names)
            tree->add(name, name);
        shown = tree;
        reported = &tree->reported;
    } else if (view == QLatin1String("plain list")) {
        auto* list = new FocusNoted<QListWidget>(&window);
        list->addItems(names);
        // The plain Qt views are given the behaviour by this call. ListView and TreeView get no
        // such call here and have to name their current item by themselves.
        pubs::forms::announceCurrentItemOnFocus(*list);
        shown = list;
        reported = &list->reported;
    } else {
        combo = new QComboBox(&window);
        combo->setEditable(true);
        // Made without a parent, because setView hands it over to the combo box.
        auto* list = new FocusNoted<QListView>;
        combo->setView(list);
        combo->addItems(names);
        pubs::forms::announceCurrentItemOnFocus(*list);
        shown = list;
        reported = &list->reported;
    }
    (combo ? static_cast<QWidget*>(combo) : shown)->setGeometry(0, 40, 300, 200);
    window.resize(300, 240);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    // Set while the view does not have the focus, so FocusNoted makes no entry for it. For the
    // combo box the choice is made on the box and must carry over to its list.
    if (current >= 0 && combo)
        combo->setCurrentIndex(current);
    else if (current >= 0)
        shown->setCurrentIndex(shown->model()->index(current, 0));
    // The focus goes to the button first, so that the view has to take it anew below and its
    // focus-in handler runs.
    before->setFocus();

    // A drop-down list takes the focus when it opens, not by Tab, so the combo box has its own way
    // in.
    if (combo)
        combo->showPopup();
    else
        shown->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY2(reported->contains(QStringLiteral("the view")), "the view took no focus");
    // qMax turns -1 into 0, so without a current item the first name is expected and otherwise the
    // second. The name has to be the last entry: one reported before the view itself would be
    // talked over by it.
    QCOMPARE(reported->constLast(), names.at(qMax(current, 0)));
}

void TestListView::aCutTextShowsWholeInItsTip_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tip");
    // One repeat is 14 QChars, as the rocket takes two, so six make 84. The first 80 end after the
    // first Hebrew letter of the sixth, and no surrogate pair is split.
    const QString title = QStringLiteral("Ωmega 🚀 שלום ").repeated(6).left(80);
    QTest::newRow("a cut item text") << 0 << title << true;
    QTest::newRow("a cut sub-item") << 1 << title << true;
    QTest::newRow("a text that fits") << 1 << QStringLiteral("Menlo Park") << false;
    QTest::newRow("an empty sub-item") << 1 << QString() << false;
}

// A column the user has made narrower than its text, which only a mouse can widen again: the
// text cut off at its end shows whole in the cell's tip.
void TestListView::aCutTextShowsWholeInItsTip() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, tip);
    // A tip left by the previous row would satisfy or spoil the check below, and as hiding may
    // take a moment, the test waits for it.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    ListView list;
    list.addColumn(QStringLiteral("Author"), 2000);
    list.addColumn(QStringLiteral("Title"), 2000);
    const int row = list.add(QString(), QStringLiteral("Ashby, Miriam"), {QStringLiteral("Short")});
    if (column == 0)
        list.setText(row, text);
    else
        list.setSubItem(row, column, text);
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The column had widened to the long text, so it is set back to 2000 twips, as a user might
    // drag it, and the text is cut again.
    list.header()->resizeSection(column, pubs::forms::twipsToPixelsX(2000));
    const QModelIndex cell = list.model()->index(row, column);
    // Checks the set-up before the tip: the text must be wider than its cell in just those rows
    // that expect a tip.
    QCOMPARE(list.fontMetrics().horizontalAdvance(text) > list.visualRect(cell).width(), tip);
    const QPoint at = list.visualRect(cell).center();
    // Sent straight to the viewport, so the test need not wait for a resting mouse. The first
    // position, in viewport coordinates, tells the cell; the second is the same point on the
    // screen.
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &help);
    QCOMPARE(QToolTip::isVisible(), tip);
    if (tip)
        QCOMPARE(QToolTip::text(), text);
}
