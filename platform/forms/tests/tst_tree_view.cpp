/*
 * Fills trees through the add calls and checks the result by node number and key, as rows the view
 * shows, and through the accessibility interface. Node numbers follow the order of adding,
 * starting at 0, which lets the tests foretell them. Tests of what is on screen start from
 * ShownTree, mostly fill it with addTitle and read it back with shownRows; those of keys and texts
 * alone use a bare TreeView. Each test builds its own tree, so no nodes pass from one to the next.
 */
#include "platform/forms/tree_view.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <stdexcept>

using pubs::forms::KeyNotUniqueError;
using pubs::forms::NodeNotFoundError;
using pubs::forms::TreeView;
using pubs::forms::tvwChild;

// The keyed tree view: nodes by key at any depth, keys unique in the whole tree, expansion
// before children exist, and what the view and a screen reader see.
class TestTreeView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nodesStandUnderTheirRelativeInOrder();
    void keysAreUniqueInTheWholeTree_data();
    void keysAreUniqueInTheWholeTree();
    void everyKindOfKeyIsFoundInALargeTree();
    void unknownRelativeIsRefused();
    void expandedBeforeItsChildrenShowsThem();
    void childAddedLaterToAShownNodeAppears();
    void clearRemovesEveryNode();
    void textsOfAnyLengthAndScriptRoundTrip();
    void utf8FromTheEngineMakesTheSameNodes();
    void screenReaderMeetsATree();
    void aCutTextShowsWholeInItsTip();
};

namespace {

// A tree shown on screen with a model tester watching every change.
struct ShownTree {
    // Member order matters: the tree is declared first, so it exists when the tester takes its
    // model, and the tester is destroyed before it. In QtTest mode a broken model rule counts as a
    // failure of the running test.
    ShownTree() : tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::QtTest) {
        tree.resize(300, 400);
        tree.show();
        // QVERIFY would leave just this constructor and let the test run on with an unseen tree;
        // qFatal ends the whole program.
        if (!QTest::qWaitForWindowExposed(&tree))
            qFatal("the tree was not shown");
    }
    TreeView tree;
    QAbstractItemModelTester tester;
};

// The view's rows from the top, each its depth in spaces and its text.
QStringList shownRows(TreeView& tree) {
    QCoreApplication::processEvents();
    QStringList rows;
    // indexBelow steps to the next row on show, into expanded nodes and past the children of
    // collapsed ones, and gives an invalid index after the last. In an empty tree index(0, 0) is
    // already invalid, so the list stays empty.
    for (QModelIndex at = tree.model()->index(0, 0); at.isValid(); at = tree.indexBelow(at)) {
        int depth = 0;
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            ++depth;
        rows.append(QString(depth, u' ') + at.data().toString());
    }
    return rows;
}

// Treeroll's shape: a title, expanded at once, and its authors keyed by title and name.
void addTitle(TreeView& tree, const QString& title, const QStringList& authors) {
    tree.setExpanded(tree.add(title, title), true);
    // Title and name are joined with nothing between them: "First" and "a" make the key "Firsta",
    // which a test below expects.
    for (const QString& author : authors)
        tree.add(title, tvwChild, title + author, author);
}

}  // namespace

void TestTreeView::nodesStandUnderTheirRelativeInOrder() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    // Numbers 0 to 2 go to this title and its two members, 3 and 4 to the next title and its
    // member, 5 to the chapter.
    addTitle(tree, QStringLiteral("Sushi, Anyone?"), {"Underhill, Prudence", "Vasquez-Ortiz, Lucía"});
    addTitle(tree, QStringLiteral("Onions, Leeks and Garlic"), {"Quintero, Rafael"});
    const int deep = tree.add(QStringLiteral("Onions, Leeks and GarlicQuintero, Rafael"), tvwChild,
                              QStringLiteral("chapter 1"), QStringLiteral("Chapter 1"));
    QCOMPARE(tree.count(), 6);
    QCOMPARE(tree.childCount(TreeView::kNoNode), 2);
    const int sushi = tree.child(TreeView::kNoNode, 0);
    QCOMPARE(tree.text(sushi), QStringLiteral("Sushi, Anyone?"));
    QCOMPARE(tree.childCount(sushi), 2);
    QCOMPARE(tree.key(tree.child(sushi, 1)), QStringLiteral("Sushi, Anyone?Vasquez-Ortiz, Lucía"));
    QCOMPARE(tree.parentNode(tree.child(sushi, 1)), sushi);
    QCOMPARE(tree.parentNode(sushi), TreeView::kNoNode);
    QCOMPARE(tree.key(deep), QStringLiteral("chapter 1"));
    QCOMPARE(tree.find(QStringLiteral("Onions, Leeks and GarlicQuintero, Rafael")), 4);
    QCOMPARE(tree.find(QStringLiteral("Onions")), TreeView::kNoNode);
    // Chapter 1 is counted above but missing from the rows, because its parent was never expanded.
    QCOMPARE(shownRows(tree), (QStringList{"Sushi, Anyone?", " Underhill, Prudence", " Vasquez-Ortiz, Lucía",
                                           "Onions, Leeks and Garlic", " Quintero, Rafael"}));
    // Six nodes are numbered 0 to 5 and two children 0 and 1, so 6 and 2 are the first values past
    // the end.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, tree.text(6));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, tree.child(sushi, 2));
}

void TestTreeView::keysAreUniqueInTheWholeTree_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("key");
    // An empty relative makes the test add a root, any other a child. The rows cross both kinds of
    // new node with keys held by a root and by a member, since one set of keys covers the whole
    // tree.
    QTest::newRow("a group again after another group") << QString() << "Sushi, Anyone?";
    QTest::newRow("a member twice") << "Sushi, Anyone?" << "Sushi, Anyone?Underhill, Prudence";
    QTest::newRow("a member's key under another node") << "Ledgers" << "Sushi, Anyone?Underhill, Prudence";
    QTest::newRow("a root with a member's key") << QString() << "LedgersAshby, Miriam";
    QTest::newRow("a member with a root's key") << "Ledgers" << "Sushi, Anyone?";
}

void TestTreeView::keysAreUniqueInTheWholeTree() {
    QFETCH(QString, relative);
    QFETCH(QString, key);
    ShownTree shown;
    TreeView& tree = shown.tree;
    addTitle(tree, QStringLiteral("Sushi, Anyone?"), {"Underhill, Prudence"});
    addTitle(tree, QStringLiteral("Ledgers"), {"Ashby, Miriam"});
    const QStringList before = shownRows(tree);
    try {
        if (relative.isEmpty())
            tree.add(key, QStringLiteral("again"));
        else
            tree.add(relative, tvwChild, key, QStringLiteral("again"));
        QFAIL("the key was taken twice");
    } catch (const KeyNotUniqueError& error) {
        QCOMPARE(error.number(), 35602);
    }
    QCOMPARE(tree.count(), 4);
    QCOMPARE(shownRows(tree), before);
    // Nodes without a key are never refused.
    tree.add(QString(), QStringLiteral("no key"));
    tree.add(QString(), QStringLiteral("no key"));
    QCOMPARE(tree.count(), 6);
}

// Keys of every kind (a node's text, its parent's key and its text, down three levels, and
// keys of their own), through many growths of the key table, with children added to earlier
// nodes between: each is found and none is taken twice.
void TestTreeView::everyKindOfKeyIsFoundInALargeTree() {
    TreeView tree;
    QHash<QString, int> nodes;
    const auto add = [&](const QString& relative, const QString& key, const QString& text) {
        const QByteArray k = key.toUtf8(), t = text.toUtf8(), r = relative.toUtf8();
        const int node = relative.isEmpty() ? tree.addUtf8(k.toStdString(), t.toStdString())
                                            : tree.addUtf8(r.toStdString(), tvwChild, k.toStdString(), t.toStdString());
        nodes.insert(key, node);
    };
    // Each turn adds five nodes and, from the second on, a late child: 300 x 5 + 299 = 1799 nodes
    // in all.
    for (int g = 0; g < 300; ++g) {
        const QString group = QStringLiteral("Title %1 of the ledger").arg(g);
        add({}, group, group);
        const QString chapter = group + QStringLiteral("Chapter");
        add(group, chapter, QStringLiteral("Chapter"));
        add(chapter, chapter + QStringLiteral("é"), QStringLiteral("é"));
        // A member keyed by its group, the key left to the tree.
        const QByteArray member = QStringLiteral("Member %1").arg(g).toUtf8();
        nodes.insert(group + QString::fromUtf8(member),
                     tree.addUtf8WithRelativeKey(group.toStdString(), tvwChild, member.toStdString()));
        add(group, QStringLiteral("id-%1").arg(g), QStringLiteral("Own key %1").arg(g));
        // Turn 0 takes numbers 0 to 4 and turn 1 takes 5 to 9, so late-1 becomes node 10 under
        // node 0: children of one node need not have neighbouring numbers.
        if (g > 0)  // a child of the group before, after this one's nodes
            add(QStringLiteral("Title %1 of the ledger").arg(g - 1), QStringLiteral("late-%1").arg(g), QStringLiteral("Late"));
    }
    QCOMPARE(tree.count(), nodes.size());
    // Each refused add comes between lookups of other keys, so a refusal that disturbed the key
    // table would show in a later turn.
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        QCOMPARE(tree.find(it.key()), it.value());
        QCOMPARE(tree.key(it.value()), it.key());
        QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.add(it.key(), QStringLiteral("again")));
    }
    // One letter longer than the key of an existing chapter, which a comparison of beginnings
    // would take for a match.
    QCOMPARE(tree.find(QStringLiteral("Title 7 of the ledgerChapterx")), -1);
}

void TestTreeView::unknownRelativeIsRefused() {
    TreeView tree;
    tree.add(QStringLiteral("a"), QStringLiteral("A"));
    try {
        // The new key is free, so the relative is the one thing wrong. The count afterwards shows
        // that the child was not kept as a root instead.
        tree.add(QStringLiteral("b"), tvwChild, QStringLiteral("ab"), QStringLiteral("B"));
        QFAIL("a child of no node was added");
    } catch (const NodeNotFoundError& error) {
        QCOMPARE(error.number(), 35601);
    }
    QCOMPARE(tree.count(), 1);
}

void TestTreeView::expandedBeforeItsChildrenShowsThem() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    addTitle(tree, QStringLiteral("Open"), {"child 1", "child 2"});
    const int closed = tree.add(QStringLiteral("Closed"), QStringLiteral("Closed"));
    tree.add(QStringLiteral("Closed"), tvwChild, QStringLiteral("hidden"), QStringLiteral("hidden"));
    QCOMPARE(shownRows(tree), (QStringList{"Open", " child 1", " child 2", "Closed"}));
    QVERIFY(tree.isExpanded(0));
    QVERIFY(!tree.isExpanded(closed));

    // The user opens and closes nodes; the tree knows.
    tree.expand(tree.model()->index(1, 0));
    // The call above went through the view with a model index. Row 1 of the top level is node 3,
    // so the index has to be traced back to that number.
    QVERIFY(tree.isExpanded(closed));
    tree.collapse(tree.model()->index(0, 0));
    QVERIFY(!tree.isExpanded(0));
    QCOMPARE(shownRows(tree), (QStringList{"Open", "Closed", " hidden"}));
}

void TestTreeView::childAddedLaterToAShownNodeAppears() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    addTitle(tree, QStringLiteral("First"), {"a"});
    addTitle(tree, QStringLiteral("Second"), {"b"});
    QCOMPARE(shownRows(tree).size(), 4);
    tree.add(QStringLiteral("First"), tvwChild, QStringLiteral("First-c"), QStringLiteral("c"));
    QCOMPARE(shownRows(tree), (QStringList{"First", " a", " c", "Second", " b"}));
    // Nodes for several parents at once.
    tree.add(QStringLiteral("Second"), tvwChild, QStringLiteral("Second-d"), QStringLiteral("d"));
    tree.add(QStringLiteral("First"), tvwChild, QStringLiteral("First-e"), QStringLiteral("e"));
    QCOMPARE(shownRows(tree), (QStringList{"First", " a", " c", " e", "Second", " b", " d"}));
    // The children stand at positions 0, 1 and 2 under First although their numbers are 1, 4 and
    // 6.
    const int first = tree.find(QStringLiteral("First"));
    QCOMPARE(tree.text(tree.child(first, 2)), QStringLiteral("e"));
    QCOMPARE(tree.key(tree.child(first, 0)), QStringLiteral("Firsta"));
}

void TestTreeView::clearRemovesEveryNode() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    addTitle(tree, QStringLiteral("Gone"), {"soon"});
    QCOMPARE(shownRows(tree).size(), 2);
    tree.clear();
    // Count and find are asked before any events run, the rows after: the nodes must be gone as
    // soon as clear returns.
    QCOMPARE(tree.count(), 0);
    QCOMPARE(tree.find(QStringLiteral("Gone")), TreeView::kNoNode);
    QCOMPARE(shownRows(tree), QStringList());
    addTitle(tree, QStringLiteral("Gone"), {"again"});  // the keys are free again
    QCOMPARE(shownRows(tree), (QStringList{"Gone", " again"}));
}

void TestTreeView::textsOfAnyLengthAndScriptRoundTrip() {
    TreeView tree;
    // A decoder that takes a leading U+FEFF for a marker would drop it and return a text one
    // character short.
    const QString bom = QChar(0xFEFF) + QStringLiteral("starts with a byte-order mark");
    // 300 letters of two bytes each make 600 bytes in UTF-8, so a count of letters and one of
    // bytes differ. The next text has 70000, more than 16 bits can count.
    const QString long1 = QString(300, u'ł');
    const QString huge = QString(70000, u'x');
    const QStringList texts{QStringLiteral("Zielińska, Małgorzata"), bom, long1, huge, QStringLiteral("日本語")};
    for (const QString& text : texts)
        tree.add(text, text);
    // Node 5 has its parent's key followed by its text, with the byte-order mark now in the
    // middle. Node 6, added next, has a key unrelated to either.
    tree.add(huge, tvwChild, huge + bom, bom);
    tree.add(bom, tvwChild, QStringLiteral("key of its own"), long1);
    for (int n = 0; n < texts.size(); ++n) {
        QCOMPARE(tree.text(n), texts[n]);
        QCOMPARE(tree.find(texts[n]), n);
    }
    QCOMPARE(tree.key(5), huge + bom);
    QCOMPARE(tree.find(huge + bom), 5);
    QCOMPARE(tree.text(6), long1);
    QCOMPARE(tree.find(QStringLiteral("key of its own")), 6);
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.add(huge + bom, QStringLiteral("root")));
}

// A fill reading UTF-8 from the engine gets the nodes a fill of texts gets, invalid bytes
// included, and the two meet in one key index.
void TestTreeView::utf8FromTheEngineMakesTheSameNodes() {
    TreeView tree;
    const int title = tree.addUtf8("Zielińska, Małgorzata", "Zielińska, Małgorzata");
    tree.addUtf8("Zielińska, Małgorzata", tvwChild, "Zielińska, MałgorzataPięć", "Pięć");
    // 0xff and 0xfe occur nowhere in valid UTF-8. QString::fromUtf8 turns each into U+FFFD, and
    // the node must end up with the text and key that conversion gives.
    const int broken = tree.addUtf8("bad\xff\xfe", "bad\xff\xfe");
    QCOMPARE(tree.text(title), QStringLiteral("Zielińska, Małgorzata"));
    QCOMPARE(tree.key(tree.child(title, 0)), QStringLiteral("Zielińska, MałgorzataPięć"));
    QCOMPARE(tree.find(QStringLiteral("Zielińska, MałgorzataPięć")), 1);
    QCOMPARE(tree.text(broken), QString::fromUtf8("bad\xff\xfe"));
    QCOMPARE(tree.find(QString::fromUtf8("bad\xff\xfe")), broken);
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.add(QStringLiteral("Zielińska, Małgorzata"), QStringLiteral("x")));
    // The bytes ef bf bd are U+FFFD in valid UTF-8. This key differs from the broken one byte for
    // byte but is the same text once decoded, so it is taken.
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.addUtf8("bad\xef\xbf\xbd\xef\xbf\xbd", "x"));
    tree.add(QString::fromUtf8("bad\xff\xfe"), tvwChild, QStringLiteral("child"), QStringLiteral("child"));
    QCOMPARE(tree.childCount(broken), 1);
    QVERIFY_THROWS_EXCEPTION(NodeNotFoundError, tree.addUtf8("nobody", tvwChild, "k", "t"));
    QCOMPARE(tree.count(), 4);

    // A member whose key the tree derives from its relative's: the same node, refused alike.
    const int member = tree.addUtf8WithRelativeKey("bad\xff\xfe", tvwChild, "m\xff");
    QCOMPARE(tree.text(member), QString::fromUtf8("m\xff"));
    // In the literal, \xfe ends before m because m is no hexadecimal digit; a letter from a to f
    // there would be read into the escape.
    QCOMPARE(tree.key(member), QString::fromUtf8("bad\xff\xfem\xff"));
    QCOMPARE(tree.find(QString::fromUtf8("bad\xff\xfem\xff")), member);
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.addUtf8WithRelativeKey("bad\xff\xfe", tvwChild, "m\xff"));
    // Joined, the two parts spell the key node 1 was given in full, so a derived key collides with
    // a written one.
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.addUtf8WithRelativeKey("Zielińska, Małgorzata", tvwChild, "Pięć"));
    // An empty text leaves the relative's own key, which is taken.
    QVERIFY_THROWS_EXCEPTION(KeyNotUniqueError, tree.addUtf8WithRelativeKey("Zielińska, Małgorzata", tvwChild, ""));
    QVERIFY_THROWS_EXCEPTION(NodeNotFoundError, tree.addUtf8WithRelativeKey("nobody", tvwChild, "t"));
    QCOMPARE(tree.count(), 5);
    QCOMPARE(tree.childCount(broken), 2);
}

void TestTreeView::screenReaderMeetsATree() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    tree.setObjectName(QStringLiteral("treeResults"));
    addTitle(tree, QStringLiteral("Sushi, Anyone?"), {"Underhill, Prudence"});
    QCoreApplication::processEvents();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&tree);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::Tree);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("treeResults"));
    QStringList items;
    QStringList headers;  // the hidden header's, which a screen reader may still ask for
    // The interface lists rows of both levels as direct children of the view, so one loop meets
    // title and member; the role tells them from the header cell.
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* item = view->child(i);
        if (item->role() == QAccessible::TreeItem)
            items.append(item->text(QAccessible::Name) +
                         (item->state().expanded ? QStringLiteral(" (expanded)") : QString()));
        else if (item->role() == QAccessible::ColumnHeader)
            headers.append(item->text(QAccessible::Name));
    }
    QCOMPARE(items, (QStringList{"Sushi, Anyone? (expanded)", "Underhill, Prudence"}));
    // One header cell with an empty name, which is not the same as none: the list has one element.
    QCOMPARE(headers, QStringList{QString()});
}

// The view has no header to widen its column: a text that does not fit shows whole in the tip
// of its node, and one that fits has none.
void TestTreeView::aCutTextShowsWholeInItsTip() {
    ShownTree shown;
    TreeView& tree = shown.tree;
    // One repeat is 14 UTF-16 units, the rocket taking two. Six make 84, cut to 80: five repeats
    // fill 70, and the last 10 units end after the first Hebrew letter, so no surrogate pair is
    // split.
    const QString title = QStringLiteral("Ωmega 🚀 שלום ").repeated(6).left(80);
    addTitle(tree, title, {"Underhill, Prudence"});
    QCoreApplication::processEvents();
    const auto askTipAt = [&](const QModelIndex& index) {
        const QPoint at = tree.visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree.viewport(), &help);
    };
    const QModelIndex root = tree.model()->index(0, 0);
    // The case has a meaning only if the title is too wide in the font in use; otherwise the test
    // stops here.
    QVERIFY(tree.fontMetrics().horizontalAdvance(title) > tree.viewport()->width());
    askTipAt(root);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), title);
    askTipAt(tree.model()->index(0, 0, root));
    // The title's tip is still up when the member is asked, and QToolTip takes a tip down after a
    // short delay, so the check is repeated until it is gone.
    QTRY_VERIFY(!QToolTip::isVisible());
}

QTEST_MAIN(TestTreeView)
#include "tst_tree_view.moc"
