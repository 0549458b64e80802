/*
 * Drives the window in the test process against a test database and compares its two lists and its
 * messages with known contents. load() fills the percentages; a change of the current entry runs
 * the procedure, which refills the works before it asks for a message. A recorder or responder is
 * in place before the first selection, so what would be a box becomes data to compare. The
 * database is created before load() opens the connection. The last test stands apart from the
 * window and feeds leadingNumber() a table of texts.
 */
#include "platform/forms/list_view.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"
#include "procedure_clients/tests/choose_percentage.h"
#include "procedure_clients/tithelist/frm_main.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

using namespace pubs;
using pubs::tithelist::choosePercentage;
using pubs::tithelist::frmMain;

// Tithelist's window through its class, on every engine.
class TestTithelist : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAsDrawn();
    void loadListsEveryPercentageOnce();
    void selectionListsRowsThenReportsTheCount();
    void anotherSelectionReplacesTheList();
    void emptyEntryReadsAsZeroAndFindsNoRows();
    void keyboardSelectionRunsTheProcedure();
    void failingProcedureShowsTheProvidersMessages();
    void unreachableDatabaseShowsTheMessage();
    void leadingNumber_data();
    void leadingNumber();
};

namespace {

QStringList entries(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

// Joins both columns of a row into one text, so that a single QCOMPARE covers the rows' contents,
// order and number.
QStringList works(const forms::ListView& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows.append(list.text(i) + QStringLiteral(" | ") + list.subItem(i, 1));
    return rows;
}

const QStringList kSeventyFive{"Dunmore, Rupert | The Patient Microwave",
                               "Hartigan, Desmond | Secrets of the Quiet Valley",
                               "Jablonski, Piotr | Fear of Blank Pages"};

}  // namespace

void TestTithelist::layoutAsDrawn() {
    frmMain window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Royalty List"));
    // A twip is 1/1440 inch, so at 96 dots an inch 15 twips make a pixel and the window is 528 by
    // 312 pixels.
    QCOMPARE(window.size(), QSize(forms::twipsToPixelsX(7920), forms::twipsToPixelsY(4680)));
    const QStringList misplaced = forms::placeProblems({
        {&window, "lblRoyalty", 120, 120, 1215, 495},
        {&window, "lstRoyalty", 120, 360, 2535, 4155},
        {&window, "lblWorks", 2760, 120, 1815, 735},
        {&window, "listWorks", 2760, 360, 5055, 4215},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(forms::followProblems(window, {300, 200}, {{"lstRoyalty", forms::kGrowsDown},
                                                        {"listWorks", forms::kGrows}}),
             QStringList());
    const QStringList unnamed = forms::accessibilityProblems(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    const QStringList problems = forms::labelProblems(window, {{"lstRoyalty", "Royalty"}});
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    QCOMPARE(window.lblWorks->text(), QStringLiteral("Authors and Titles"));
    QCOMPARE(window.lblWorks->buddy(), window.listWorks);
    QCOMPARE(window.listWorks->accessibleName(), QStringLiteral("Authors and Titles"));
    QVERIFY(window.lblWorks->fontMetrics().horizontalAdvance(window.lblWorks->text()) <= window.lblWorks->width());
    QCOMPARE(window.listWorks->columnCount(), 2);
    QCOMPARE(window.listWorks->columnHeader(0), QStringLiteral("Author"));
    QCOMPARE(window.listWorks->columnHeader(1), QStringLiteral("Title"));
    QCOMPARE(window.listWorks->columnWidthTwips(0), 2000);
    QCOMPARE(window.listWorks->columnWidthTwips(1), 2000);
    // Sorting would move entries as they are added; the list has to keep the order in which the
    // server returned them.
    QVERIFY(!window.lstRoyalty->isSortingEnabled());
    QCOMPARE(forms::tabOrder(window.lstRoyalty), (QStringList{"lstRoyalty", "listWorks"}));
}

void TestTithelist::loadListsEveryPercentageOnce() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    QStringList percentages = entries(*window.lstRoyalty);
    // The select has no ordering clause, so the test sorts for itself. The sort is by text, which
    // puts "100" before "25".
    percentages.sort();
    QCOMPARE(percentages, (QStringList{"100", "25", "30", "40", "50", "60", "75"}));
    // A current row of 0 would mean that the row change had already run the procedure, with rows
    // in the works list and a message recorded.
    QCOMPARE(window.lstRoyalty->currentRow(), -1);
    QCOMPARE(window.listWorks->count(), 0);
    QVERIFY(messages.requests().isEmpty());
}

void TestTithelist::selectionListsRowsThenReportsTheCount() {
    PUBS_TEST_DATABASE(db);
    QList<forms::MessageRequest> requests;
    QStringList listedWhenShown;
    frmMain window;
    // A responder instead of a recorder, because the list has to be read at the moment the message
    // is asked for, while lstRoyaltyClick() is still running.
    forms::setMessageResponder([&](const forms::MessageRequest& request) {
        requests.append(request);
        listedWhenShown = works(*window.listWorks);
        return forms::Answer::Ok;
    });
    window.load();
    window.show();
    choosePercentage(window, QStringLiteral("75"));
    // Taken out before the first comparison: a failing QCOMPARE returns at once and would leave a
    // responder that refers to locals already gone.
    forms::setMessageResponder({});
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].text, QStringLiteral("This stored procedure returned 3 rows as reported by @@ROWCOUNT"));
    QCOMPARE(requests[0].title, QCoreApplication::applicationName());
    QCOMPARE(requests[0].buttons, forms::Buttons::Ok);
    QCOMPARE(requests[0].icon, forms::Icon::None);
    QCOMPARE(listedWhenShown, kSeventyFive);  // the list is filled before the box opens
    QCOMPARE(works(*window.listWorks), kSeventyFive);
    QCOMPARE(window.listWorks->key(0), QString());
}

void TestTithelist::anotherSelectionReplacesTheList() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    window.show();
    choosePercentage(window, QStringLiteral("75"));
    // The works are cleared before the new rows go in; without that the list would hold 3 + 2 = 5
    // rows here.
    choosePercentage(window, QStringLiteral("60"));
    QCOMPARE(works(*window.listWorks), (QStringList{"Ashby, Miriam | Ledgers Without Tears",
                                                    "Brennan, Colm | Cooking the Quarterly Books"}));
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(messages.requests()[1].text, QStringLiteral("This stored procedure returned 2 rows as reported by @@ROWCOUNT"));
}

// A percentage no row has cannot come from the distinct list, but a NULL one gives an empty
// entry, which reads as 0.
void TestTithelist::emptyEntryReadsAsZeroAndFindsNoRows() {
    PUBS_TEST_DATABASE(db);
    // select distinct keeps NULL as a value of its own, so the entries gain one empty text however
    // many rows of this title are changed.
    db->execute(QStringLiteral("update titleauthor set royaltyper = NULL where title_id = 'BU2075'"));
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    window.show();
    // Fills the works first, so that a count of 0 after the empty entry shows they were cleared,
    // not that they had been empty from the start.
    choosePercentage(window, QStringLiteral("75"));
    QVERIFY(entries(*window.lstRoyalty).contains(QString()));
    choosePercentage(window, QString());
    QCOMPARE(window.listWorks->count(), 0);
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(messages.requests()[1].text, QStringLiteral("No rows were found."));
    QCOMPARE(messages.requests()[1].icon, forms::Icon::None);
}

void TestTithelist::keyboardSelectionRunsTheProcedure() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.lstRoyalty->setFocus(Qt::TabFocusReason);
    QVERIFY(messages.requests().isEmpty());  // taking the focus chooses nothing
    // With no entry current, the first Down goes to row 0 and the second to row 1; both are row
    // changes, so the procedure runs twice.
    QTest::keyClick(window.lstRoyalty, Qt::Key_Down);
    QCOMPARE(window.lstRoyalty->currentRow(), 0);
    QTest::keyClick(window.lstRoyalty, Qt::Key_Down);
    QCOMPARE(window.lstRoyalty->currentRow(), 1);
    QCOMPARE(messages.requests().size(), 2);
    QVERIFY(window.listWorks->count() > 0);
}

void TestTithelist::failingProcedureShowsTheProvidersMessages() {
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    window.show();
    choosePercentage(window, QStringLiteral("75"));
    // Armed after 75 has been listed, so that the next selection is the one to fail and there is
    // an earlier entry to go back to.
    faults->failStatements(QRegularExpression(QStringLiteral("AuthorTitleByRoyalty")),
                           testing::Faults::providerError({{-2147217900, QStringLiteral("Could not find it")}}));
    choosePercentage(window, QStringLiteral("60"));
    // One message for the count of 75 and one for the failure. Setting the entry back to 75 adds
    // none, since showShownPercentage() blocks the list's signals.
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(messages.requests()[1].text, QStringLiteral("-2147217900 - Could not find it\r\n"));
    QCOMPARE(window.lstRoyalty->count(), 7);

    // A connection the server dropped: a message again, and the window stays.
    faults->disarm();
    faults->dropConnections();
    choosePercentage(window, QStringLiteral("40"));
    QCOMPARE(messages.requests().size(), 3);
    QVERIFY(!messages.requests()[2].text.isEmpty());
}

void TestTithelist::unreachableDatabaseShowsTheMessage() {
    PUBS_TEST_DATABASE(db);
    // Rewrites the settings before load() reads them: a SQLite file in a folder that does not
    // exist, whichever engine the suite runs on.
    testing::writeSuiteSettings(db->homePath(), {QStringLiteral("SQLite"), db->homePath() + QStringLiteral("/no/such/pubs.db"),
                                                 QStringLiteral("pubs"), QStringLiteral("sa"), {}});
    forms::MessageRecorder messages;
    frmMain window;
    window.load();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.requests()[0].text.contains(QLatin1String("folder does not exist")));
    QCOMPARE(window.lstRoyalty->count(), 0);
}

void TestTithelist::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("integer") << "60" << 60.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    // The pattern skips the leading blanks, captures 7.5 and is not tied to the end of the text,
    // so the tail is ignored.
    QTest::newRow("blanks and a tail") << "  7.5 percent" << 7.5;
    QTest::newRow("sign") << "-3" << -3.0;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("point first") << ".5" << 0.5;
}

void TestTithelist::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(tithelist::leadingNumber(text), number);
}

// Creates the application object the widgets need; the moc include below is there because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTithelist)
#include "tst_tithelist.moc"
