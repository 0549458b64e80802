/*
 * Checks how the tree is built from the two procedures' rows, by comparing it as text, by node
 * keys and by counts. load() opens the connection and fills the tree by title; an option that
 * becomes checked fills it again in its own arrangement. A group's key is its text and a member's
 * key is the group's text followed by its own, which the key checks and the duplicate-row test
 * rest on. When a procedure does not run, the tree and the checked option must both stay with the
 * earlier arrangement, so the failure test looks at the two together.
 */
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/tree_view.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"
#include "procedure_clients/treeroll/frm_main.h"

#include <QRadioButton>
#include <QtTest>

using namespace pubs;
using pubs::forms::TreeView;
using pubs::treeroll::frmMain;

// Treeroll's window through its class, on every engine.
class TestTreeroll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAsDrawn();
    void titlesWithTheirAuthorsAtLoad();
    void switchingRebuildsFromNothing();
    void emptyResultLeavesTheTreeEmpty();
    void adjacentNamesakesFallIntoOneGroup();
    void refusedKeyIsReportedAndTheWindowGoesOn();
    void failingProcedureShowsTheProvidersMessages();
    void unreachableDatabaseShowsTheMessage();
    void connectionIsClosedAtUnload();
};

namespace {

// The tree as text: each root with its children indented, a root marked + when expanded.
QStringList treeText(const TreeView& tree) {
    QStringList lines;
    for (int r = 0; r < tree.childCount(TreeView::kNoNode); ++r) {
        const int root = tree.child(TreeView::kNoNode, r);
        lines.append((tree.isExpanded(root) ? QStringLiteral("+") : QString()) + tree.text(root));
        for (int c = 0; c < tree.childCount(root); ++c)
            lines.append(QStringLiteral("  ") + tree.text(tree.child(root, c)));
    }
    return lines;
}

// The lines of one group: its root and its children.
QStringList groupText(const TreeView& tree, const QString& key) {
    const int root = tree.find(key);
    if (root == TreeView::kNoNode)
        return {};
    const QStringList all = treeText(tree);
    // A root's key is also its text, so the key finds its line; member lines start with two blanks
    // and do not match. A group of 3 members gives 4 lines.
    const qsizetype at = all.indexOf((tree.isExpanded(root) ? QStringLiteral("+") : QString()) + key);
    return all.mid(at, 1 + tree.childCount(root));
}

}  // namespace

void TestTreeroll::layoutAsDrawn() {
    frmMain window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Stored Procedure"));
    QCOMPARE(window.size(), QSize(forms::twipsToPixelsX(6570), forms::twipsToPixelsY(7515)));
    QCOMPARE(window.optTitleAuthor->text(), QStringLiteral("Title Author"));
    QCOMPARE(window.optAuthorTitle->text(), QStringLiteral("Author Title"));
    const QStringList misplaced = forms::placeProblems({
        {&window, "optTitleAuthor", 240, 240, 1335, 375},
        {&window, "optAuthorTitle", 1800, 240, 1455, 375},
        {&window, "treeResults", 120, 840, 6255, 6495},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    QCOMPARE(forms::tabOrder(window.optTitleAuthor), (QStringList{"optTitleAuthor", "optAuthorTitle", "treeResults"}));
    // The constructor checks this option before it connects the toggled signals, so no fill runs
    // while there is no connection.
    QVERIFY(window.optTitleAuthor->isChecked());
    QVERIFY(!window.optAuthorTitle->isChecked());
    QCOMPARE(forms::clippedCaptions({window.optTitleAuthor, window.optAuthorTitle}), QStringList());
    const QStringList unnamed = forms::accessibilityProblems(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(forms::followProblems(window, {300, 200}, {{"optAuthorTitle", forms::kStays},
                                                        {"treeResults", forms::kGrows}}),
             QStringList());
}

void TestTreeroll::titlesWithTheirAuthorsAtLoad() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    const TreeView& tree = *window.treeResults;
    QCOMPARE(tree.childCount(TreeView::kNoNode), 16);
    // 16 titles as roots and 26 title and author pairs under them: 42 nodes.
    QCOMPARE(tree.count(), 16 + 26);
    const QString title = QStringLiteral("Fifty Years of Sunday Bread");
    QCOMPARE(groupText(tree, title), (QStringList{"+" + title, "  Ravensworth, Cecily", "  Sørensen, Bjørn",
                                                  "  Thibodeaux, Marcel"}));
    // Child 1 is the second author. Its key is the title followed by the name with nothing
    // between, and the non-ASCII letters check that the UTF-8 texts arrive whole.
    QCOMPARE(tree.key(tree.child(tree.find(title), 1)), title + QStringLiteral("Sørensen, Bjørn"));
    for (int r = 0; r < tree.childCount(TreeView::kNoNode); ++r)
        QVERIFY(tree.isExpanded(tree.child(TreeView::kNoNode, r)));
    QVERIFY(messages.requests().isEmpty());
}

void TestTreeroll::switchingRebuildsFromNothing() {
    PUBS_TEST_DATABASE(db);
    frmMain window;
    window.load();
    window.show();
    const QStringList titles = treeText(*window.treeResults);

    // Both options emit toggled, but optionToggled() fills the tree just for the one that became
    // checked, so one click is one fill.
    window.optAuthorTitle->click();
    const TreeView& tree = *window.treeResults;
    QCOMPARE(tree.childCount(TreeView::kNoNode), 23);
    QCOMPARE(tree.count(), 23 + 26);
    QCOMPARE(groupText(tree, QStringLiteral("Ashby, Miriam")),
             (QStringList{"+Ashby, Miriam", "  Ledgers Without Tears", "  Straight Talk on Compound Interest"}));
    QCOMPARE(tree.key(tree.child(tree.find(QStringLiteral("Ashby, Miriam")), 0)),
             QStringLiteral("Ashby, MiriamLedgers Without Tears"));
    // A title is now a member and its key starts with the author, so the bare title would find a
    // node only if the old roots were left standing.
    QCOMPARE(tree.find(QStringLiteral("Ledgers Without Tears")), TreeView::kNoNode);

    // By keyboard, as the user moves between the options.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.optAuthorTitle->setFocus();
    // An arrow key moves the focus to the neighbouring option and checks it, which emits toggled
    // as a click does.
    QTest::keyClick(window.optAuthorTitle, Qt::Key_Left);
    QVERIFY(window.optTitleAuthor->isChecked());
    QCOMPARE(treeText(tree), titles);
    QCOMPARE(tree.find(QStringLiteral("Ashby, Miriam")), TreeView::kNoNode);
}

void TestTreeroll::emptyResultLeavesTheTreeEmpty() {
    PUBS_TEST_DATABASE(db);
    // Without pairs neither procedure has rows. Here, unlike in Tithelist, that is not reported;
    // the tree is just cleared.
    db->execute(QStringLiteral("delete from titleauthor"));
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    QCOMPARE(window.treeResults->count(), 0);
    window.optAuthorTitle->click();
    QCOMPARE(window.treeResults->count(), 0);
    QVERIFY(messages.requests().isEmpty());
}

void TestTreeroll::adjacentNamesakesFallIntoOneGroup() {
    PUBS_TEST_DATABASE(db);
    db->execute(QStringLiteral("insert into authors (au_id, au_lname, au_fname, phone, contract) "
                               "values ('999-00-0001', 'Ashby', 'Miriam', '555', TRUE)"));
    db->execute(QStringLiteral("insert into titleauthor (au_id, title_id, au_ord, royaltyper) "
                               "values ('999-00-0001', 'PS3333', 2, 0)"));
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    window.optAuthorTitle->click();
    // Groups are told apart by name, not by au_id, so the namesake's row adds a third member to
    // the open group. If another name came between, the second root would be refused as a
    // duplicate key.
    QCOMPARE(groupText(*window.treeResults, QStringLiteral("Ashby, Miriam")).size(), 1 + 3);
    QVERIFY(messages.requests().isEmpty());
}

// Two titles of the same name with the same author: the group is one run, and the author
// comes twice in it.
void TestTreeroll::refusedKeyIsReportedAndTheWindowGoesOn() {
    PUBS_TEST_DATABASE(db);
    db->execute(QStringLiteral("insert into titles (title_id, title, type, pub_id, pubdate) "
                               "values ('ZZ0001', 'Ledgers Without Tears', 'business', '1389', '1999-01-01')"));
    // The rows now hold the same title and name twice. The second does not open a group, as its
    // title equals the current one, and its member key is already in the tree.
    db->execute(QStringLiteral("insert into titleauthor (au_id, title_id, au_ord, royaltyper) "
                               "values ('102-45-7731', 'ZZ0001', 1, 100)"));
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    QCOMPARE(messages.requests().size(), 1);
    const QString text = messages.requests()[0].text;
    QVERIFY2(text.startsWith(QLatin1String("35602 - Key is not unique in collection\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("\"Ledgers Without TearsAshby, Miriam\"")), qPrintable(text));
    QCOMPARE(messages.requests()[0].title, QCoreApplication::applicationName());
    // The tree keeps what came before the refused row: the group with its first member.
    QCOMPARE(groupText(*window.treeResults, QStringLiteral("Ledgers Without Tears")).size(), 1 + 2);

    window.optAuthorTitle->click();
    QCOMPARE(messages.requests().size(), 2);
    QVERIFY(messages.requests()[1].text.contains(QLatin1String("\"Ashby, MiriamLedgers Without Tears\"")));

    db->execute(QStringLiteral("delete from titleauthor where title_id = 'ZZ0001'"));
    // The option stayed on Author Title after the refusal, because that procedure had run; this
    // click is therefore a change and fills the tree again.
    window.optTitleAuthor->click();
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(window.treeResults->count(), 16 + 26);
}

void TestTreeroll::failingProcedureShowsTheProvidersMessages() {
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    const QStringList titles = treeText(*window.treeResults);
    // The pattern names the procedure of the other option, and it is armed after load() has filled
    // the tree by title.
    faults->failStatements(QRegularExpression(QStringLiteral("GetAuthorTitleList")),
                           testing::Faults::providerError({{-2147217900, QStringLiteral("first message")},
                                                           {-2147217865, QStringLiteral("second message")}}));
    window.optAuthorTitle->click();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].text,
             QStringLiteral("-2147217900 - first message\r\n-2147217865 - second message\r\n"));
    // The procedure did not run: the tree shows what it showed, and its option is chosen.
    QCOMPARE(treeText(*window.treeResults), titles);
    // showShownArrangement() checks it again with both options' signals blocked; otherwise going
    // back would start another fill.
    QVERIFY(window.optTitleAuthor->isChecked());

    faults->disarm();
    // Clicking the same option again works as a new try because it had been unchecked; a checked
    // radio button would emit nothing.
    window.optAuthorTitle->click();
    QCOMPARE(window.treeResults->count(), 23 + 26);
    QCOMPARE(messages.requests().size(), 1);
}

void TestTreeroll::unreachableDatabaseShowsTheMessage() {
    PUBS_TEST_DATABASE(db);
    // Replaces the settings before load() reads them, so opening fails and load() returns before
    // FillTree().
    testing::writeSuiteSettings(db->homePath(), {QStringLiteral("SQLite"), db->homePath() + QStringLiteral("/no/such/pubs.db"),
                                                 QStringLiteral("pubs"), QStringLiteral("sa"), {}});
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(QLatin1String("folder does not exist")),
             qPrintable(messages.requests()[0].text));
    QCOMPARE(window.treeResults->count(), 0);
    // No connection: the options are off, rather than each saying the connection is closed.
    QVERIFY(!window.optTitleAuthor->isEnabled());
    QVERIFY(!window.optAuthorTitle->isEnabled());
    // A disabled button ignores the click. Were it enabled, the fill would run on a closed
    // connection and add a second message.
    window.optAuthorTitle->click();
    QCOMPARE(messages.requests().size(), 1);
}

void TestTreeroll::connectionIsClosedAtUnload() {
    PUBS_TEST_DATABASE(db);
    frmMain window;
    window.load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(db->openInThisProcess());
    window.close();
    // close() reaches unload() through closeEvent(); the window object still exists here, so it is
    // the close and not the destructor that is tested.
    QVERIFY(!db->openInThisProcess());
}

QTEST_MAIN(TestTreeroll)
#include "tst_treeroll.moc"
