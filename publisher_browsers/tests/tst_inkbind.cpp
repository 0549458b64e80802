#include "contracts/rdo/rdo_engine.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/twips.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"
#include "publisher_browsers/inkbind/frm_main.h"
#include "publisher_browsers/tests/publisher_rows.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

using namespace pubs;
using forms::Navigation;
using forms::retype;
using pubs::publisher_browsers::inkbind::FMain;
using namespace pubs::publisher_browsers::publisher_rows;

namespace {

// The remote error text: one or more lines of number, ": ", description, CR LF.
const QRegularExpression kRemoteErrorText(QStringLiteral("\\A(-?\\d+: [^\\r]+\\r\\n)+\\z"));

QStringList boxTexts(const FMain& w) {
    return {w.txtID->text(), w.txtName->text(), w.txtCity->text(), w.txtState->text(), w.txtCountry->text()};
}

bool start(FMain& w) {
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

void click(FMain& w, Navigation to) {
    QTest::mouseClick(w.rdc->button(to), Qt::LeftButton);
}

void moveTo(FMain& w, const QString& id) {
    for (int rows = 0; w.txtID->text() != id && rows < 100; ++rows)
        click(w, Navigation::Next);
}

int editMode(FMain& w) {
    return w.rdc->Resultset()->EditMode();
}

// Every UPDATE, INSERT or DELETE of the program fails with the server's `messages`.
QRegularExpression writes() {
    return QRegularExpression(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)"), QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

// Inkbind's window through its class, on every engine: the data source pubs in the test's
// odbc.ini on PostgreSQL, the fallback to the configured database on SQLite; the failures a
// server will not give on demand through the fault-injecting driver.
class TestInkbind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowControls();
    void startsOnTheFirstRowWithNothingPending();
    void saveWithNoChangeDoesNothing();
    void navigationWritesAnEditToTheRowItWasMadeOn_data();
    void navigationWritesAnEditToTheRowItWasMadeOn();
    void saveStoresTheEditedRow();
    void newPutsTheFocusInTxtIDOnAnEmptyNewRow();
    void deleteShowsThePreviousRow_data();
    void deleteShowsThePreviousRow();
    void deleteOfANewRowRemovesNothing();
    void failedDeleteKeepsTheRow();
    void escapeAfterAConflictShowsTheOtherUsersRow();
    void conflictViewDecides_data();
    void conflictViewDecides();
    void serverMessagesAreOneLineEachInOneBox_data();
    void serverMessagesAreOneLineEachInOneBox();
    void closingStoresWhatIsPending_data();
    void closingStoresWhatIsPending();
    void failedSaveAtCloseStillCloses();
    void unopenableDataSourceLeavesNothingHarmful();
    void errorBoxAnsweredAtShowLeavesTheWindowWhole();
    void loginAskedAtShowIsAnsweredInItsDialog_data();
    void loginAskedAtShowIsAnsweredInItsDialog();
    void remoteErrorText_data();
    void remoteErrorText();
};

void TestInkbind::initTestCase() {
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), QStringLiteral("Inkbind"),
                       forms::CommandLine::Ignored);
}

void TestInkbind::windowControls() {
    PUBS_TEST_DATABASE(db);
    FMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Publishers"));
    QCOMPARE(w.centralWidget()->size(), QSize(forms::twipsToPixelsX(6165), forms::twipsToPixelsY(2850)));
    const QStringList misplaced = forms::placeProblems({
        {&w, "lbl(0)", 180, 180, 1095, 195},   {&w, "txtID", 180, 450, 1095, 375},
        {&w, "lbl(1)", 180, 990, 1095, 195},   {&w, "txtName", 180, 1260, 2445, 375},
        {&w, "lbl(2)", 180, 1710, 1095, 195},  {&w, "txtCity", 180, 1980, 2445, 375},
        {&w, "lbl(3)", 2790, 1710, 645, 195},  {&w, "txtState", 2790, 1980, 645, 375},
        {&w, "lbl(4)", 3600, 1710, 1095, 195}, {&w, "txtCountry", 3600, 1980, 1095, 375},
        {&w, "rdc", 0, 2520, 6165, 330},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    // Made larger, the name and the city take the room, state and country keep to the right
    // edge and the data control to the bottom.
    QCOMPARE(forms::followProblems(w, {300, 200}, {{"txtID", forms::kStays},
                                                   {"txtName", forms::kGrowsRight},
                                                   {"txtCity", forms::kGrowsRight},
                                                   {"txtState", forms::kFollowsRight},
                                                   {"lbl(4)", forms::kFollowsRight},
                                                   {"rdc", forms::kGrowsRight | forms::kFollowsBottom}}),
             QStringList());
    QCOMPARE(forms::tabOrder(w.txtID), (QStringList{"txtID", "txtName", "txtCity", "txtState", "txtCountry"}));
    const QList<QLineEdit*> boxes = {w.txtID, w.txtName, w.txtCity, w.txtState, w.txtCountry};
    const char* captions[] = {"ID", "Name", "City", "State", "Country"};
    for (int i = 0; i < boxes.size(); ++i) {
        QCOMPARE(w.lbl[i]->text(), QLatin1String(captions[i]));
        QCOMPARE(w.lbl[i]->buddy(), boxes[i]);
        QCOMPARE(boxes[i]->accessibleName(), QLatin1String(captions[i]));
        QVERIFY2(w.lbl[i]->fontMetrics().horizontalAdvance(w.lbl[i]->text()) <= w.lbl[i]->width(), captions[i]);
        QCOMPARE(boxes[i]->maxLength(), QLineEdit().maxLength());
    }
    QCOMPARE(w.rdc->caption(), QStringLiteral("Publishers"));
    QCOMPARE(w.rdc->DataSourceName(), QStringLiteral("pubs"));
    QCOMPARE(w.rdc->SQL(), kSelectPublishers);
    const QStringList unnamed = forms::accessibilityProblems(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

    // Docked at the bottom edge: it keeps the window's width and stays at its foot.
    w.resize(w.width() + 120, w.height() + 60);
    QTRY_COMPARE(w.rdc->width(), w.centralWidget()->width());
    QCOMPARE(w.rdc->geometry().bottom(), w.centralWidget()->height() - 1);
}

void TestInkbind::startsOnTheFirstRowWithNothingPending() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(!w.rdc->Resultset());
    QVERIFY(start(w));
    QVERIFY(w.rdc->Resultset());
    QCOMPARE(boxTexts(w), shown(*db, publisherIds(*db).first()));
    QCOMPARE(editMode(w), rdo::rdEditNone);
    QVERIFY(messages.requests().isEmpty());
    for (QAction* command : {w.mnuDataSave, w.mnuDataNew, w.mnuDataDelete})
        QVERIFY(command->isEnabled());
}

// Neither showing rows nor saving right after counts as a change: a database that refuses
// every write is never asked to write.
void TestInkbind::saveWithNoChangeDoesNothing() {
    PUBS_TEST_DATABASE(db);
    auto faults = testing::FaultInjectingDriver::install(*db);
    faults->failStatements(writes(), testing::Faults::providerError({{1, QStringLiteral("no writes")}}));
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    w.mnuDataSave->trigger();
    for (Navigation to : {Navigation::Next, Navigation::Last, Navigation::Previous, Navigation::First}) {
        click(w, to);
        QTest::keyClick(w.txtName, Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(faults->thrown(), 0);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(editMode(w), rdo::rdEditNone);
}

void TestInkbind::navigationWritesAnEditToTheRowItWasMadeOn_data() {
    QTest::addColumn<Navigation>("to");
    QTest::addColumn<int>("shownAfter");  // index of the row shown after the move
    QTest::newRow("Next") << Navigation::Next << 2;
    QTest::newRow("Previous") << Navigation::Previous << 0;
    QTest::newRow("First") << Navigation::First << 0;
    QTest::newRow("Last") << Navigation::Last << -1;
}

// The edit of the second row, quotes and SQL characters in it, reaches that row and no other.
void TestInkbind::navigationWritesAnEditToTheRowItWasMadeOn() {
    QFETCH(Navigation, to);
    QFETCH(int, shownAfter);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    QList<QStringList> rows;
    for (const QString& id : ids)
        rows.append(publisherRow(*db, id));
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    click(w, Navigation::Next);
    const QString typed = QStringLiteral("O'Brien & \"Sons\"; --");
    retype(w.txtName, typed);
    QCOMPARE(editMode(w), rdo::rdEditInProgress);
    click(w, to);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    rows[1][1] = typed;
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(publisherRow(*db, ids[i]), rows[i]);
    QCOMPARE(boxTexts(w), shown(*db, shownAfter < 0 ? ids.last() : ids[shownAfter]));
    QCOMPARE(editMode(w), rdo::rdEditNone);
}

// A Null state shows as an empty box; the state typed there is stored by Save, and the boxes
// keep what was typed.
void TestInkbind::saveStoresTheEditedRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    moveTo(w, kNordlicht);
    QCOMPARE(w.txtState->text(), QString());
    QTest::keyClicks(w.txtState, QStringLiteral("BY"));
    QTest::keyClick(w.txtState, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(publisherRow(*db, kNordlicht).value(3), QStringLiteral("BY"));
    QCOMPARE(editMode(w), rdo::rdEditNone);
    QCOMPARE(boxTexts(w), shown(*db, kNordlicht));
}

// New drops what was typed into the shown row, and the new publisher is stored by Save with the
// columns typed; the server's default fills the country left empty.
void TestInkbind::newPutsTheFocusInTxtIDOnAnEmptyNewRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    const QStringList firstBefore = publisherRow(*db, ids[0]);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    retype(w.txtCity, QStringLiteral("Unsaved"));
    QTest::keyClick(w.txtCity, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w.txtID);
    QCOMPARE(boxTexts(w), QStringList(5));
    QCOMPARE(editMode(w), rdo::rdEditAdd);
    QVERIFY(!w.txtID->isReadOnly());
    QCOMPARE(publisherRow(*db, ids[0]), firstBefore);

    QTest::keyClicks(w.txtID, kNewId);
    QTest::keyClicks(w.txtName, QStringLiteral("Ninth House"));
    w.mnuDataSave->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(publisherRow(*db, kNewId), (QStringList{kNewId, "Ninth House", "<Null>", "<Null>", "USA"}));
    QCOMPARE(boxTexts(w), shown(*db, kNewId));
    QCOMPARE(editMode(w), rdo::rdEditNone);
    // The new row is the current one: the next edit goes to it.
    retype(w.txtCity, QStringLiteral("Reno"));
    w.mnuDataSave->trigger();
    QCOMPARE(publisherRow(*db, kNewId).value(2), QStringLiteral("Reno"));
    QCOMPARE(publisherRow(*db, ids[0]), firstBefore);
}

void TestInkbind::deleteShowsThePreviousRow_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("shownAfter");  // index among the rows before the delete
    QTest::newRow("the first row") << 0 << 1;
    QTest::newRow("a middle row") << 3 << 2;
}

void TestInkbind::deleteShowsThePreviousRow() {
    QFETCH(int, at);
    QFETCH(int, shownAfter);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    db->execute(QStringLiteral("DELETE FROM titleauthor"));
    db->execute(QStringLiteral("DELETE FROM titles"));
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    for (int i = 0; i < at; ++i)
        click(w, Navigation::Next);
    w.mnuDataDelete->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QVERIFY(publisherRow(*db, ids[at]).isEmpty());
    QCOMPARE(publisherIds(*db).size(), ids.size() - 1);
    QCOMPARE(boxTexts(w), shown(*db, ids[shownAfter]));
    QVERIFY(!w.txtID->isReadOnly());
}

// The new row not yet stored is dropped; Delete then moves back from the row shown before New.
void TestInkbind::deleteOfANewRowRemovesNothing() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QList<QVariantList> before = db->query(kSelectPublishers);
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    click(w, Navigation::Next);
    click(w, Navigation::Next);
    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, kNewId);
    w.mnuDataDelete->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(db->query(kSelectPublishers), before);
    QCOMPARE(boxTexts(w), shown(*db, ids[1]));
    QCOMPARE(editMode(w), rdo::rdEditNone);
}

// A publisher that titles refer to stays, current and shown: an edit then goes to it.
void TestInkbind::failedDeleteKeepsTheRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    moveTo(w, kHarbor);
    const QStringList showing = boxTexts(w);
    w.mnuDataDelete->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(kRemoteErrorText.match(messages.requests()[0].text).hasMatch(), qPrintable(messages.requests()[0].text));
    QCOMPARE(messages.requests()[0].buttons, forms::Buttons::Ok);
    QCOMPARE(messages.requests()[0].title, QStringLiteral("Inkbind"));
    QCOMPARE(boxTexts(w), showing);
    QVERIFY(!publisherRow(*db, kHarbor).isEmpty());
    retype(w.txtCity, QStringLiteral("Salem"));
    w.mnuDataSave->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(publisherRow(*db, kHarbor).value(2), QStringLiteral("Salem"));
}

// Another user changes the shown publisher: the edit made over it is refused on the move and
// kept; Escape drops it and shows the other user's values, and the browser moves on again.
void TestInkbind::escapeAfterAConflictShowsTheOtherUsersRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;  // Cancel: the edit stays
    FMain w;
    QVERIFY(start(w));
    retype(w.txtCity, QStringLiteral("Here"));
    db->execute(QStringLiteral("UPDATE publishers SET city = 'Elsewhere' WHERE pub_id = '%1'").arg(ids[0]));
    click(w, Navigation::Next);
    QCOMPARE(conflicts.shown().size(), 1);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(w.txtID->text(), ids[0]);
    QCOMPARE(w.txtCity->text(), QStringLiteral("Here"));

    QTest::keyClick(w.txtCity, Qt::Key_Escape);
    QCOMPARE(w.txtCity->text(), QStringLiteral("Elsewhere"));
    QCOMPARE(editMode(w), rdo::rdEditNone);
    click(w, Navigation::Next);
    QCOMPARE(conflicts.shown().size(), 1);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(boxTexts(w), shown(*db, ids[1]));
    QCOMPARE(publisherRow(*db, ids[0]).value(2), QStringLiteral("Elsewhere"));
}

void TestInkbind::conflictViewDecides_data() {
    addConflictCases();
}

// The conflict view where a save (by Save, or by the control on a move) meets a publisher
// another user changed or deleted since it was shown; its first text is the remote error text.
void TestInkbind::conflictViewDecides() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    FMain w;
    QVERIFY(start(w));
    checkConflictCase(*db, w, kRemoteErrorText, [&] { click(w, Navigation::Next); },
                      [&] { return editMode(w) == rdo::rdEditInProgress; });
}

void TestInkbind::serverMessagesAreOneLineEachInOneBox_data() {
    QTest::addColumn<bool>("byMove");
    QTest::newRow("Save") << false;
    QTest::newRow("a move, through the error event") << true;
}

// Two messages of the server for one refused save are two lines in one box. The user stays on
// the row with the edit, and the save goes through once the server takes it.
void TestInkbind::serverMessagesAreOneLineEachInOneBox() {
    QFETCH(bool, byMove);
    PUBS_TEST_DATABASE(db);
    const QString first = publisherIds(*db).first();
    auto faults = testing::FaultInjectingDriver::install(*db);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    faults->failStatements(writes(), testing::Faults::providerError({{-2147217873, QStringLiteral("The row is locked.")},
                                                                     {3621, QStringLiteral("The statement has ended.")}}));
    retype(w.txtCity, QStringLiteral("Reno"));
    const QStringList typed = boxTexts(w);
    if (byMove)
        click(w, Navigation::Next);
    else
        w.mnuDataSave->trigger();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].text,
             QStringLiteral("-2147217873: The row is locked.\r\n3621: The statement has ended.\r\n"));
    QCOMPARE(boxTexts(w), typed);
    QCOMPARE(editMode(w), rdo::rdEditInProgress);

    faults->disarm();
    click(w, Navigation::Next);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(publisherRow(*db, first).value(2), QStringLiteral("Reno"));
}

void TestInkbind::closingStoresWhatIsPending_data() {
    QTest::addColumn<bool>("adding");
    QTest::newRow("an edited field") << false;
    QTest::newRow("a new publisher") << true;
}

// The store comes before the program ends, and the data control's connection closes with the
// window.
void TestInkbind::closingStoresWhatIsPending() {
    QFETCH(bool, adding);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QString first = publisherIds(*db).first();
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    if (adding) {
        w.mnuDataNew->trigger();
        QTest::keyClicks(w.txtID, kNewId);
    } else {
        retype(w.txtCity, QStringLiteral("Reno"));
    }
    w.mnuFileExit->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.rdc->Resultset());
    QVERIFY(!db->openInThisProcess());
    QVERIFY(messages.requests().isEmpty());
    if (adding)
        QCOMPARE(publisherRow(*db, kNewId).value(0), kNewId);
    else
        QCOMPARE(publisherRow(*db, first).value(2), QStringLiteral("Reno"));
}

void TestInkbind::failedSaveAtCloseStillCloses() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QList<QVariantList> before = db->query(kSelectPublishers);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    w.mnuDataNew->trigger();
    QTest::keyClicks(w.txtID, publisherIds(*db)[2]);
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(kErrorMessage.match(messages.requests()[0].text).hasMatch(), qPrintable(messages.requests()[0].text));
    QCOMPARE(db->query(kSelectPublishers), before);
    QVERIFY(!db->openInThisProcess());
}

// The error event's report, and then a window that cannot touch any data: the navigation and
// the data commands are disabled, the boxes read-only; Exit closes it.
void TestInkbind::unopenableDataSourceLeavesNothingHarmful() {
    PUBS_TEST_DATABASE(db);
    configureMissingDatabase(*db);
    forms::MessageRecorder messages;
    FMain w;
    QVERIFY(start(w));
    QCOMPARE(messages.requests().size(), 1);
    const QString report = messages.requests()[0].text;
    QVERIFY2(kRemoteErrorText.match(report).hasMatch(), qPrintable(report));
    QVERIFY(report.contains(QLatin1String("missing.db")));
    QVERIFY(!w.rdc->Resultset());
    QCOMPARE(boxTexts(w), QStringList(5));
    QVERIFY(w.txtID->isReadOnly());
    for (Navigation to : forms::kNavigations)
        QVERIFY(!w.rdc->button(to)->isEnabled());
    for (QAction* command : {w.mnuDataSave, w.mnuDataNew, w.mnuDataDelete})
        QVERIFY2(!command->isEnabled(), qPrintable(command->text()));
    QTest::keyClick(w.txtID, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(w.txtID, Qt::Key_PageDown, Qt::ControlModifier);
    w.mnuFileExit->trigger();
    QVERIFY(!w.isVisible());
    QCOMPARE(messages.requests().size(), 1);
}

// The same failure as the user meets it: a real message box, with its event loop, answered
// OK. Shown while the window was still showing its children, the box's loop deleted objects
// that the show then went on to touch, and the program ended at once.
void TestInkbind::errorBoxAnsweredAtShowLeavesTheWindowWhole() {
    PUBS_TEST_DATABASE(db);
    configureMissingDatabase(*db);
    bool answered = false;
    QTimer::singleShot(500, [&answered] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            answered = true;
            box->close();
        }
    });
    FMain w;
    w.show();
    QTRY_VERIFY(answered);
    QVERIFY(w.isVisible());
    QVERIFY(!w.rdc->Resultset());
    w.mnuFileExit->trigger();
    QVERIFY(!w.isVisible());
}

void TestInkbind::loginAskedAtShowIsAnsweredInItsDialog_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("the password, Enter") << true;
    QTest::newRow("Escape") << false;
}

// The data source lacks the password (none in the environment, no pubs of its own), so the
// control's open asks for it in the real login dialog, with its event loop, as the user meets
// it: typed and Enter opens the rows, Escape ends in the error event's report. Asked while the
// window was still showing its children, the dialog's loop left the show to go on over
// objects it had deleted, and the program ended at once.
void TestInkbind::loginAskedAtShowIsAnsweredInItsDialog() {
    QFETCH(bool, answer);
    PUBS_TEST_DATABASE(db);
    const auto login = testing::TestLogin::create(*db, QStringLiteral("Inkbind pass 1"));
    if (db->engine() == testing::TestEngine::PostgreSQL)
        db->execute(QStringLiteral("GRANT SELECT, UPDATE ON publishers TO %1").arg(login->user()));
    qunsetenv("PUBS_PASSWORD");
    forms::MessageRecorder messages;
    bool asked = false;
    bool inPassword = false;  // the dialog opened in the password box
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<forms::LoginDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        user.stop();
        asked = true;
        inPassword = dialog->focusWidget() == dialog->txtPassword;
        if (answer) {
            QTest::keyClicks(dialog->txtPassword, login->connectInfo().password);
            QTest::keyClick(dialog->txtPassword, Qt::Key_Return);
        } else {
            QTest::keyClick(dialog->txtPassword, Qt::Key_Escape);
        }
    });
    user.start(20);
    FMain w;
    w.show();
    QTRY_VERIFY(asked);
    QVERIFY(inPassword);
    if (answer) {
        const QString first = publisherIds(*db).first();
        QTRY_VERIFY(w.rdc->Resultset());
        QCOMPARE(boxTexts(w), shown(*db, first));
        retype(w.txtCity, QStringLiteral("Reno"));
        click(w, Navigation::Next);
        QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
        QCOMPARE(publisherRow(*db, first).value(2), QStringLiteral("Reno"));
    } else {
        QTRY_COMPARE(messages.requests().size(), 1);
        QVERIFY2(messages.requests()[0].text.contains(login->user()), qPrintable(messages.requests()[0].text));
        QVERIFY(!w.rdc->Resultset());
        QVERIFY(w.txtID->isReadOnly());
    }
    QVERIFY(w.isVisible());
    w.mnuFileExit->trigger();
    QVERIFY(!w.isVisible());
    QVERIFY(!db->openInThisProcess());
}

void TestInkbind::remoteErrorText_data() {
    QTest::addColumn<QList<sql::ErrorRecord>>("collected");
    QTest::addColumn<QString>("text");
    const sql::ErrorRecord locked{-2147217873, QStringLiteral("The row is locked.")};
    const sql::ErrorRecord ended{3621, QStringLiteral("The statement has ended.")};
    QTest::newRow("one message") << QList<sql::ErrorRecord>{locked} << "-2147217873: The row is locked.\r\n";
    QTest::newRow("two messages, in their order")
        << QList<sql::ErrorRecord>{ended, locked} << "3621: The statement has ended.\r\n-2147217873: The row is locked.\r\n";
    // An empty collection gives the failure's own line, never an empty box.
    QTest::newRow("none collected") << QList<sql::ErrorRecord>{} << "40002: The failure itself\r\n";
}

void TestInkbind::remoteErrorText() {
    QFETCH(QList<sql::ErrorRecord>, collected);
    QFETCH(QString, text);
    rdo::rdoErrorList errors;
    if (!collected.isEmpty())
        errors.record(sql::Error(collected, sql::Error::Origin::Provider));
    QCOMPARE(publisher_browsers::inkbind::remoteErrorText(errors, {40002, QStringLiteral("The failure itself")}), text);
}

QTEST_MAIN(TestInkbind)
#include "tst_inkbind.moc"
