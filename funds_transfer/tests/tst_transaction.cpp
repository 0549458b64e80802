/*
 * Drives frmMain as a user would and checks what the controls, the recorded message boxes and the
 * database say afterwards. A database test opens its database and a MessageRecorder first, then
 * the window, which start() loads and shows; choose() and typeAmount() fill it in, and a click on
 * Transfer runs the path through the confirmation to the commit or the rollback. Balances are read
 * before that click and compared as a whole map after it, so a change to an account outside the
 * transfer fails the test too.
 */
#include "funds_transfer/amounts.h"
#include "funds_transfer/frm_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/masked_edit.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/list_texts.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/currency.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace pubs;
using LossPoint = pubs::testing::ConnectionLoss::Point;
using pubs::forms::Answer;
using pubs::funds_transfer::frmMain;
using pubs::sql::Currency;

namespace {

// What the box shows after a failure of the object model itself, when the provider recorded
// nothing: that failure's own number and description.
const QString kNoCurrentRecord = QStringLiteral(
    "-2146825267 - Either BOF or EOF is True, or the current record has been deleted. "
    "Requested operation requires a current record.\r\n");

// Loads before showing, in the order main() uses. The caller has its MessageRecorder in place by
// then, because load() shows a message when the connection or the accounts cannot be had. False
// means that the window was not exposed in time.
bool start(frmMain& w) {
    w.load();
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}

// Every account's balance as the database holds it, by key.
QMap<QString, Currency> balances(const testing::TestDatabase& db) {
    // The keys are built as RefreshAccounts() builds those of the list items, 'k' and the id, so
    // one key finds an account both here and in the lists.
    QMap<QString, Currency> result;
    for (const QVariantList& row : db.query(QStringLiteral("select AccountId, Balance from Accounts")))
        result.insert(u'k' + row[0].toString(), row[1].value<Currency>());
    return result;
}

// Each item of a list in its order: key, customer and balance.
QList<QStringList> items(const forms::ListView& list) {
    // Two such lists compare equal only when the order of the items is the same as well as their
    // texts.
    QList<QStringList> all;
    for (int item = 0; item < list.count(); ++item)
        all.append(forms::itemTexts(list, item));
    return all;
}

// Types into the amount box from its first place; '>' stands for the Right key, which leaves a
// place empty.
void typeAmount(frmMain& w, const QString& keys) {
    // The cursor is set after the focus, so the first key lands in the first place. The decimal
    // point may be typed or left out: "02599" reads as 025.99 and "026.00" as 026.00, while
    // "1>2.50" leaves the second place blank and reads as 12.50.
    w.maskedAmount->clear();
    w.maskedAmount->setFocus();
    w.maskedAmount->setCursorPosition(0);
    for (const QChar c : keys) {
        if (c == u'>')
            QTest::keyClick(w.maskedAmount, Qt::Key_Right);
        else
            QTest::keyClicks(w.maskedAmount, QString(c));
    }
}

// Clicks by key, not by row, since the rows follow the order the server gave. An account deleted
// from the database can still be chosen here for as long as the lists have not been rebuilt.
void choose(frmMain& w, const QString& fromKey, const QString& toKey) {
    forms::clickItem(*w.listFrom, w.listFrom->find(fromKey));
    forms::clickItem(*w.listTo, w.listTo->find(toKey));
}

Currency cents(qint64 value) {
    return Currency::fromCents(value);
}

// A transfer only moves money between accounts, so this sum has to be the same before and after
// it.
Currency total(const QMap<QString, Currency>& balances) {
    Currency sum;
    for (const Currency& balance : balances)
        sum = sum + balance;
    return sum;
}

}  // namespace

// Lets a test data column hold a LossPoint. The macro specializes a Qt template and so has to
// stand outside every namespace, after the anonymous one has ended.
Q_DECLARE_METATYPE(LossPoint)

// Transaction's window, through its class, on every engine: the user's clicks and keys go to
// the real controls; what they did is read from the controls and the database.
class TestTransaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once, before the others. A slot whose name ends in _data fills the
    // rows for the slot it is named after, which then runs once for each row.
    void initTestCase();
    void controlsAndLayout();
    void loadShowsEveryAccountInBothLists();
    void transfer_data();
    void transfer();
    void typedAmount_data();
    void typedAmount();
    void destinationDeletedBehindItsBackRollsTheDebitBack();
    void failureTailShowsEveryProviderError();
    void lostConnectionRollsTheTransferBack_data();
    void lostConnectionRollsTheTransferBack();
    void creditPastTheLargestBalanceSaysSoAndMovesNothing();
    void withoutBothSelectionsNothingHappens();
    void enterInTheAmountAsksForTheTransfer();
    void unreachableDatabaseAtLoad();
    void emptyAccountsTable();
};

void TestTransaction::initTestCase() {
    // The program name is the one main() gives, and the message titles are compared with it. The
    // cast holds because QTEST_MAIN creates a QApplication; the command line is left alone since
    // its arguments are QtTest's own.
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()),
                       QStringLiteral("Transaction"), forms::CommandLine::Ignored);
}

void TestTransaction::controlsAndLayout() {
    // Shown without load(), so this test needs no database: the constructor alone makes everything
    // checked here.
    frmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Transfer Funds"));
    QCOMPARE(w.size(), QSize(forms::twipsToPixelsX(8385), forms::twipsToPixelsY(5850)));
    // Positions and sizes in twips, the same numbers as the layout table in frmMain's constructor;
    // a change to one has to be made in the other.
    const QStringList misplaced = forms::placeProblems({
        {&w, "lblFrom", 120, 120, 1095, 375},
        {&w, "listFrom", 120, 360, 3135, 5295},
        {&w, "lblAmount", 3360, 480, 975, 375},
        {&w, "maskedAmount", 3360, 720, 1695, 375},
        {&w, "cmdTransfer", 3360, 1320, 1695, 375},
        {&w, "lblTo", 5160, 120, 1335, 375},
        {&w, "listTo", 5160, 360, 3135, 5295},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    // Made larger, the two lists share the room and the amount stays between them.
    QCOMPARE(forms::followProblems(w, {300, 200},
                                   {{"lblFrom", forms::kStays},
                                    {"listFrom", {.right = 0.5, .bottom = 1}},
                                    {"maskedAmount", {.left = 0.5, .right = 0.5}},
                                    {"cmdTransfer", {.left = 0.5, .right = 0.5}},
                                    {"lblTo", {.left = 0.5, .right = 0.5}},
                                    {"listTo", {.left = 0.5, .right = 1, .bottom = 1}}}),
             QStringList());
    // The labels are absent because they take no focus. The order is that of the constructor's
    // layout table, with the To list last although it stands beside the amount.
    QCOMPARE(forms::tabOrder(w.listFrom),
             (QStringList{"listFrom", "maskedAmount", "cmdTransfer", "listTo"}));
    // Each label must be its box's buddy, give the box its accessible name and be wide enough for
    // its own text in the font in use.
    const std::pair<QLabel*, QWidget*> captions[] = {
        {w.lblFrom, w.listFrom}, {w.lblAmount, w.maskedAmount}, {w.lblTo, w.listTo}};
    for (const auto& [label, control] : captions) {
        QCOMPARE(label->buddy(), control);
        QCOMPARE(control->accessibleName(), label->text());
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->text()));
    }
    QCOMPARE(w.lblAmount->text(), QStringLiteral("Amount"));
    const QStringList unnamed = forms::accessibilityProblems(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    QCOMPARE(forms::clippedCaptions({w.cmdTransfer}), QStringList());
    QCOMPARE(w.maskedAmount->mask(), QStringLiteral("###.##"));
    // An empty place is displayed as an underscore, while maskedText(), which the transfer reads,
    // gives a blank there.
    QCOMPARE(w.maskedAmount->displayText(), QStringLiteral("___.__"));
    for (const forms::ListView* list : {w.listFrom, w.listTo}) {
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(list->columnHeader(0), QStringLiteral("Customer"));
        QCOMPARE(list->columnHeader(1), QStringLiteral("Balance"));
        QCOMPARE(list->columnWidthTwips(1), 1440);
    }
}

void TestTransaction::loadShowsEveryAccountInBothLists() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QVERIFY(messages.requests().isEmpty());
    const QList<QStringList> shown = items(*w.listFrom);
    QCOMPARE(items(*w.listTo), shown);
    // The sample below covers only some accounts; the count makes sure that no other one is left
    // out of the lists.
    QCOMPARE(shown.size(), balances(*db).size());
    // Picked for their format: a zero balance, one under a dollar that keeps its leading 0, large
    // ones without thousands separators, and names with an apostrophe or letters outside ASCII.
    const QList<QStringList> accounts = {{"k4", "Dmitri Volkov", "$0.00"},
                                          {"k5", "Eun-ji Park", "$10000.01"},
                                          {"k6", "Zoë Ångström", "$0.50"},
                                          {"k7", "Łucja Wróblewska", "$9876543210.98"},
                                          {"k12", "Fiona O'Hara", "$25.99"}};
    for (const QStringList& account : accounts)
        QVERIFY2(shown.contains(account), qPrintable(account.join(u' ')));
    // Balances are money, to the right; both lists keep the server's order, which a click on a
    // header does not change.
    for (forms::ListView* list : {w.listFrom, w.listTo}) {
        QCOMPARE(list->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        forms::clickHeader(*list, 0);
        QCOMPARE(items(*list), shown);
    }
    // Transfer is enabled as soon as there are accounts, not once two are chosen; a missing choice
    // is dealt with by cmdTransferClick(). After the first fill nothing is selected, as there was
    // no earlier key to find again.
    QVERIFY(w.cmdTransfer->isEnabled());
    QCOMPARE(w.listFrom->selectedItem(), -1);
    // The connection lasts until the window unloads.
    QVERIFY(db->openInThisProcess());
    QVERIFY(w.close());
    QVERIFY(!db->openInThisProcess());
}

// Each row gives the two accounts, the keys typed, the answer to the question, and what must
// follow. Balances are in cents, and the two expected ones are full balances, not differences.
void TestTransaction::transfer_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("failure");  // empty: committed, or declined
    QTest::addColumn<Currency>("fromAfter");
    QTest::addColumn<Currency>("toAfter");

    // The whole $25.99 may go, leaving exactly 0: 4250 + 2599 = 6849 cents on the other side. The
    // next row asks for one cent more and is refused, so the two rows together fix the limit.
    QTest::newRow("the whole balance") << "k12" << "k2" << "02599" << true
                                       << "Transfer $25.99 from Fiona O'Hara to Bob Baker."
                                       << "" << cents(0) << cents(6849);
    QTest::newRow("one cent more than the balance")
        << "k12" << "k2" << "026.00" << true << "Transfer $26.00 from Fiona O'Hara to Bob Baker."
        << "Insufficient funds." << cents(2599) << cents(4250);
    QTest::newRow("from an empty account")
        << "k4" << "k6" << "000.01" << true << "Transfer $0.01 from Dmitri Volkov to Zoë Ångström."
        << "Insufficient funds." << cents(0) << cents(50);
    // Debit and credit meet in one account, so 125000 cents stay 125000. The amount is within the
    // balance, which the debit needs even when the money comes straight back.
    QTest::newRow("same account both sides")
        << "k1" << "k1" << "999.99" << true << "Transfer $999.99 from Ann Able to Ann Able." << ""
        << cents(125000) << cents(125000);
    // The last place is left empty, so "100.5" is $100.50: 1000001 - 10050 = 989951 and
    // 987654321098 + 10050 = 987654331148. An amount kept in a 32-bit integer of cents could not
    // hold the second balance.
    QTest::newRow("to a large balance")
        << "k5" << "k7" << "100.5" << true
        << "Transfer $100.50 from Eun-ji Park to Łucja Wróblewska." << "" << cents(989951)
        << cents(987654331148);
    // A No moves nothing but still rebuilds the lists, so this row has no failure text and counts
    // as rebuilt in transfer().
    QTest::newRow("declined") << "k1" << "k2" << "010.00" << false
                              << "Transfer $10.00 from Ann Able to Bob Baker." << ""
                              << cents(125000) << cents(4250);
    // An empty box is an amount of 0, not an error: the question is asked with $0.00, and the
    // transfer commits without changing a balance.
    QTest::newRow("empty box") << "k1" << "k2" << "" << true
                               << "Transfer $0.00 from Ann Able to Bob Baker." << ""
                               << cents(125000) << cents(4250);
    // A place left empty inside the amount: what the confirmation shows is what moves.
    QTest::newRow("blank inside the amount")
        << "k1" << "k2" << "1>2.50" << true << "Transfer $12.50 from Ann Able to Bob Baker." << ""
        << cents(123750) << cents(5500);
}

void TestTransaction::transfer() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, keys);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QString, failure);
    QFETCH(Currency, fromAfter);
    QFETCH(Currency, toAfter);
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages(yes ? Answer::Yes : Answer::No);
    frmMain w;
    QVERIFY(start(w));
    choose(w, from, to);
    typeAmount(w, keys);
    // Holds every account, not just the two chosen; only the entries for those two are replaced
    // further down.
    QMap<QString, Currency> expected = balances(*db);
    // A change behind the window's back shows only when the lists are rebuilt.
    db->execute(QStringLiteral("update Accounts set Name = 'Renamed' where AccountId = 3"));
    forms::click(w.cmdTransfer);

    QVERIFY(messages.requests().size() >= 1);
    const forms::MessageRequest& confirmation = messages.requests().front();
    QCOMPARE(confirmation.text, question);
    QCOMPARE(confirmation.buttons, forms::Buttons::YesNo);
    QCOMPARE(confirmation.title, QStringLiteral("Transaction"));
    // One message is the question alone, for a commit or a No; a failure adds a second one with
    // its reason.
    QCOMPARE(messages.requests().size(), failure.isEmpty() ? 1 : 2);
    if (!failure.isEmpty()) {
        QCOMPARE(messages.requests()[1].text, failure);
        QCOMPARE(messages.requests()[1].buttons, forms::Buttons::Ok);
    }

    // In the row with the same account on both sides the two lines write the same entry, which is
    // why that row gives equal values for both.
    expected[from] = fromAfter;
    expected[to] = toAfter;
    QCOMPARE(balances(*db), expected);
    // Success and a No both end in RefreshAccounts(); a failed transfer returns before it. The new
    // name of account 3 therefore appears in the first two cases and is still the old one in the
    // third.
    const bool rebuilt = failure.isEmpty();
    const int renamed = w.listFrom->find(QStringLiteral("k3"));
    QCOMPARE(w.listFrom->text(renamed) == QStringLiteral("Renamed"), rebuilt);
    QCOMPARE(items(*w.listTo), items(*w.listFrom));
    // This holds after a failure as well: the list was not rebuilt, but the rollback put the
    // balance back to what the list already shows.
    QCOMPARE(w.listFrom->subItem(w.listFrom->find(from), 1), funds_transfer::dollars(expected[from]));
    // The accounts chosen stay chosen for the next transfer.
    QCOMPARE(w.listFrom->key(w.listFrom->selectedItem()), from);
    QCOMPARE(w.listTo->key(w.listTo->selectedItem()), to);
}

void TestTransaction::typedAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("amount");  // empty: refused
    QTest::newRow("full") << "012.50" << "12.5";
    QTest::newRow("empty places") << "1 2. 5" << "12.5";
    QTest::newRow("nothing typed") << "   .  " << "0";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("negative") << "-12.50" << "";
    // The value is zero and has whole cents, so only the test for the sign refuses it.
    QTest::newRow("minus zero") << "-0" << "";
    QTest::newRow("two points") << "1.2.3" << "";
    // This is 100.5 cents: a number, but not a whole count of cents, so it is refused rather than
    // rounded.
    QTest::newRow("fraction of a cent") << "1.005" << "";
    QTest::newRow("letters") << "12a.00" << "";
}

void TestTransaction::typedAmount() {
    QFETCH(QString, text);
    QFETCH(QString, amount);
    const std::optional<Currency> read = funds_transfer::typedAmount(text);
    QCOMPARE(read.has_value(), !amount.isEmpty());
    if (read)
        QCOMPARE(read->toString(), amount);
}

void TestTransaction::destinationDeletedBehindItsBackRollsTheDebitBack() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QMap<QString, Currency> before = balances(*db);
    choose(w, QStringLiteral("k1"), QStringLiteral("k12"));
    // Five digits fill the box as 100.00, well within the balance of k1, so the debit goes through
    // and the failure comes from the credit.
    typeAmount(w, QStringLiteral("10000"));
    // Deleted after the load, so the To list still offers k12 and the window cannot tell before it
    // tries the credit.
    db->execute(QStringLiteral("delete from Accounts where AccountId = 12"));
    forms::click(w.cmdTransfer);
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(messages.requests()[1].text, kNoCurrentRecord);
    // Only the deleted account may be missing: k1 must have its $100.00 back.
    QMap<QString, Currency> expected = before;
    expected.remove(QStringLiteral("k12"));
    QCOMPARE(balances(*db), expected);
    QVERIFY(w.listTo->find(QStringLiteral("k12")) >= 0);  // not rebuilt after a failure

    // A source that has gone is the guard's case.
    db->execute(QStringLiteral("delete from Accounts where AccountId = 3"));
    choose(w, QStringLiteral("k3"), QStringLiteral("k1"));
    forms::click(w.cmdTransfer);
    QCOMPARE(messages.requests().size(), 4);
    QCOMPARE(messages.requests()[3].text, QStringLiteral("Insufficient funds."));
}

void TestTransaction::failureTailShowsEveryProviderError() {
    PUBS_TEST_DATABASE(db);
    // Installed before the window opens its connection, so that the window's own statements pass
    // through the driver and can be made to fail.
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QMap<QString, Currency> before = balances(*db);
    // One failure with two provider errors. The window must show both, in this order, each on a
    // line of its own as number, dash and description.
    const auto error = testing::Faults::providerError(
        {{-2147217900, QStringLiteral("Transaction (Process ID 57) was deadlocked on lock resources.")},
         {3621, QStringLiteral("The statement has been terminated.")}});
    const QString lines = QStringLiteral(
        "-2147217900 - Transaction (Process ID 57) was deadlocked on lock resources.\r\n"
        "3621 - The statement has been terminated.\r\n");
    choose(w, QStringLiteral("k1"), QStringLiteral("k2"));
    typeAmount(w, QStringLiteral("05000"));
    // The debit fails; then the credit, after a debit that must be rolled back with it.
    for (const char* statement : {"^UPDATE Accounts SET Balance = Balance -", "^SELECT \\* FROM Accounts"}) {
        // Armed only after the window has loaded, so its first read of the accounts is not
        // affected. A failed transfer does not read the lists again, so the SELECT met here is the
        // credit's own.
        faults->failStatements(QRegularExpression(QLatin1String(statement)), error);
        forms::click(w.cmdTransfer);
        QCOMPARE(messages.requests().back().text, lines);
        QCOMPARE(messages.requests().back().title, QStringLiteral("Transaction"));
        QCOMPARE(balances(*db), before);
    }
    // One for each pass of the loop: both patterns met a statement of the transfer, and neither
    // failure above came from somewhere else.
    QCOMPARE(faults->thrown(), 2);

    // The next refusal shows its own message only, not the errors of the one before.
    faults->disarm();
    // $999.99 out of k2, which holds $42.50, is refused by the program itself and not by the
    // provider, so no provider error may be left over in the text.
    typeAmount(w, QStringLiteral("99999"));
    choose(w, QStringLiteral("k2"), QStringLiteral("k1"));
    forms::click(w.cmdTransfer);
    QCOMPARE(messages.requests().back().text, QStringLiteral("Insufficient funds."));
    QCOMPARE(balances(*db), before);
}

void TestTransaction::lostConnectionRollsTheTransferBack_data() {
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<QString>("statement");  // the transfer's, where the loss comes in its middle
    QTest::addColumn<bool>("declinedFirst");  // the user answers No first, which reads the lists again
    // The loss falls before the transfer's first statement here, then during the debit, at the
    // credit and at the commit. The last row has no transfer at all: the read that follows a No
    // meets the loss.
    QTest::newRow("between two transfers") << LossPoint::BetweenCommands << "" << false;
    QTest::newRow("the debit, while the server runs it")
        << LossPoint::WhileServerRuns << "^UPDATE Accounts SET Balance = Balance -" << false;
    QTest::newRow("the credit, after the debit") << LossPoint::InCommand << "^SELECT \\* FROM Accounts" << false;
    QTest::newRow("the commit") << LossPoint::InCommand << "^COMMIT$" << false;
    QTest::newRow("the lists read again after No") << LossPoint::BetweenCommands << "" << true;
}

// The server ends the window's session before or during a transfer. The transfer that meets it
// is rolled back by the server and says so; no cent moves, the lists keep what they showed and
// nothing is sent again by itself. The next transfer connects anew and moves the amount once.
void TestTransaction::lostConnectionRollsTheTransferBack() {
    QFETCH(LossPoint, point);
    QFETCH(QString, statement);
    QFETCH(bool, declinedFirst);
    PUBS_TEST_DATABASE(db);
    // Set up before the window connects, but the session is ended only by endSession() further
    // down, once the accounts are loaded and the choices made.
    testing::ConnectionLoss loss(*db, point);
    forms::MessageRecorder messages(Answer::Yes);
    frmMain w;
    QVERIFY(start(w));
    choose(w, QStringLiteral("k1"), QStringLiteral("k2"));
    typeAmount(w, QStringLiteral("010.00"));
    // Taken before the loss is armed: what the database holds and what the lists show must both
    // still match these after the failed attempt.
    const QMap<QString, Currency> before = balances(*db);
    const QList<QStringList> listed = items(*w.listFrom);
    loss.sleepOnServer(QStringLiteral("Accounts"));
    loss.endSession(QRegularExpression(statement));
    // Serves for the first question only; the answers after it are Yes again, so the second click
    // goes on to transfer.
    if (declinedFirst)
        messages.queue(Answer::No);

    forms::click(w.cmdTransfer);
    QCOMPARE(loss.ended(), 1);
    // The row that declines also ends at two: its No leads to RefreshAccounts(), whose failed read
    // shows the second message.
    QCOMPARE(messages.requests().size(), 2);  // the question, then the loss
    const QString lost = messages.requests()[1].text;
    QVERIFY2(lost.contains(QLatin1String("The connection to the server was lost")) &&
                 lost.contains(QLatin1String("The next try connects anew")),
             qPrintable(lost));
    // In these rows the session ends with the transaction still open, so the message must also say
    // what becomes of the half-done work.
    if (point == LossPoint::WhileServerRuns || statement.contains(QLatin1String("SELECT")))
        QVERIFY2(lost.contains(QLatin1String("the server rolls back")), qPrintable(lost));
    // A client that loses the connection at the commit cannot know whether it took effect, so the
    // user is sent to look. In this test it did not, as the balances below show.
    if (statement == QLatin1String("^COMMIT$"))
        QVERIFY2(lost.contains(QLatin1String("look at the data")), qPrintable(lost));
    QCOMPARE(balances(*db), before);
    // Holds for the declined row too, where the read itself failed: RefreshAccounts() clears the
    // lists only after it has read every account.
    QCOMPARE(items(*w.listFrom), listed);
    QCOMPARE(items(*w.listTo), listed);
    QVERIFY(w.cmdTransfer->isEnabled());

    // Nothing is chosen or typed again: the selections and the 010.00 in the box have outlived the
    // failure.
    forms::click(w.cmdTransfer);
    // Just one more message, the question. A second loss, or a connection that had not been made
    // anew, would add another.
    QVERIFY2(messages.requests().size() == 3, qPrintable(messages.requests().last().text));
    QMap<QString, Currency> expected = before;
    // 010.00 is 1000 cents, taken once. Had the failed attempt been sent again as well, the
    // difference would be 2000.
    expected[QStringLiteral("k1")] = before[QStringLiteral("k1")] - cents(1000);
    expected[QStringLiteral("k2")] = before[QStringLiteral("k2")] + cents(1000);
    QCOMPARE(balances(*db), expected);
    QCOMPARE(total(balances(*db)), total(before));
    QCOMPARE(w.listFrom->subItem(w.listFrom->find(QStringLiteral("k1")), 1),
             funds_transfer::dollars(expected[QStringLiteral("k1")]));
}

// The destination's balance would pass what the column holds: the credit is refused, the box
// says so in plain words before the engine's text, and the debit goes back with it.
void TestTransaction::creditPastTheLargestBalanceSaysSoAndMovesNothing() {
    PUBS_TEST_DATABASE(db);
    // Set through a connection of the test's own, before the window loads, so the list shows the
    // raised balance from the start.
    auto set = db->openDriver()->prepare(
        QStringLiteral("update Accounts set Balance = ? where AccountId = 7"));
    set->bind(0, QVariant::fromValue(*Currency::parse(u"9999999999.50")));
    set->execute();
    forms::MessageRecorder messages(Answer::Yes);
    frmMain w;
    QVERIFY(start(w));
    const QMap<QString, Currency> before = balances(*db);
    choose(w, QStringLiteral("k5"), QStringLiteral("k7"));
    // $999.99 on top of $9999999999.50 would make $10000000999.49, one digit more before the
    // point. k5 holds $10000.01, so the debit passes and it is the credit that is refused.
    typeAmount(w, QStringLiteral("99999"));
    forms::click(w.cmdTransfer);
    QCOMPARE(messages.requests().size(), 2);
    const QString text = messages.requests()[1].text;
    // The expected words name the column on SQLite only; for the other engines outOfRange() gets
    // an empty name.
    const QString column =
        testing::currentEngine() == testing::TestEngine::SQLite ? QStringLiteral("Balance") : QString();
    // The dash follows the error number and the bracket opens the engine's text. The number and
    // that text are left out of the comparison, which fixes only the words between them.
    QVERIFY2(text.contains(QStringLiteral(" - ") + sql::refusal::outOfRange(column) +
                           QStringLiteral(" (")),
             qPrintable(text));
    QCOMPARE(balances(*db), before);
}

void TestTransaction::withoutBothSelectionsNothingHappens() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    const QMap<QString, Currency> before = balances(*db);
    typeAmount(w, QStringLiteral("00100"));
    // Only the From side is chosen, so cmdTransferClick() stops before it reads the amount or asks
    // for confirmation: one message with just an OK button.
    forms::clickItem(*w.listFrom, 0);
    forms::click(w.cmdTransfer);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].buttons, forms::Buttons::Ok);
    QVERIFY(messages.requests()[0].text.contains(QStringLiteral("To list")));
    QCOMPARE(balances(*db), before);
}

void TestTransaction::enterInTheAmountAsksForTheTransfer() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages(Answer::No);
    frmMain w;
    QVERIFY(start(w));
    const QMap<QString, Currency> before = balances(*db);
    choose(w, QStringLiteral("k1"), QStringLiteral("k2"));
    typeAmount(w, QStringLiteral("00125"));
    // The key goes to the box, which in turn clicks Transfer. A click has no effect on a disabled
    // button, so this works only with the accounts loaded. 00125 is $1.25, and the No keeps the
    // balances as they are.
    QTest::keyClick(w.maskedAmount, Qt::Key_Return);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].buttons, forms::Buttons::YesNo);
    QVERIFY2(messages.requests()[0].text.startsWith(QStringLiteral("Transfer $1.25 from ")),
             qPrintable(messages.requests()[0].text));
    QCOMPARE(balances(*db), before);
}

void TestTransaction::unreachableDatabaseAtLoad() {
    PUBS_TEST_DATABASE(db);
    // Replaces the settings after the test database is set up and before load() reads them, so the
    // window looks for a database file in a folder that is not there.
    testing::writeSuiteSettings(db->homePath(),
                                {QStringLiteral("SQLite"),
                                 db->homePath() + QStringLiteral("/no/such/folder/pubs.db"), {}, {}, {}});
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    // Exactly one: load() returns after reporting the connection and does not go on to read the
    // accounts, which would fail with a message of its own. Transfer stays disabled as the
    // constructor left it.
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests()[0].text.contains(QStringLiteral("folder does not exist")),
             qPrintable(messages.requests()[0].text));
    QCOMPARE(w.listFrom->count(), 0);
    QCOMPARE(w.listTo->count(), 0);
    QVERIFY(!w.cmdTransfer->isEnabled());
}

void TestTransaction::emptyAccountsTable() {
    // The tables are there but hold no accounts. Unlike a failed connection this is no error: the
    // read succeeds without a message, and Transfer is disabled because the From list has no
    // items.
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    forms::MessageRecorder messages;
    frmMain w;
    QVERIFY(start(w));
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(w.listFrom->count(), 0);
    QVERIFY(!w.cmdTransfer->isEnabled());
}

// Creates the QApplication the widgets need and runs the slots. The .moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code compiled in that same
// file.
QTEST_MAIN(TestTransaction)
#include "tst_transaction.moc"
