/*
 * Puts a publisher window through one command twice: the first run meets the loss of the database
 * session, the second has to succeed. The data table pairs a Program, which hides how the windows
 * differ behind three functions, with a command, a loss point and a statement pattern. The test
 * opens the window, moves to a row, leaves an edit or new publisher pending, and records the
 * boxes, edit state and stored row. Only then is the loss armed, so the state after the first run
 * can be compared with those records and the table after the second with the command's expected
 * effect.
 */
#include "contracts/rdo/rdo_resultset.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/forms/tool_bar.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/inkbind/frm_main.h"
#include "publisher_browsers/tests/publisher_rows.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace pubs;
using namespace pubs::publisher_browsers::publisher_rows;
using LossPoint = pubs::testing::ConnectionLoss::Point;

namespace {

// One of the publisher windows as the test drives it: made and shown with its first row, its
// own Next, and what it holds of an edit (Inkhouse's edit state, the data control's edit mode).
struct Program {
    // Null when the window did not get ready in time; the test stops there, before any other use
    // of the window.
    std::function<std::unique_ptr<publisher_browsers::PublisherWindow>(const testing::TestDatabase&)> open;
    std::function<void(publisher_browsers::PublisherWindow&)> next;
    // An int so that one comparison serves both windows' enumerations; values are only compared
    // within the same Program.
    std::function<int(publisher_browsers::PublisherWindow&)> editing;
};

bool shown(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The state codes are captured by value because the function runs long after this call, when QTest
// reaches the row that holds the Program.
Program browser(const QString& stateCodes) {
    using publisher_browsers::FMain;
    return {[stateCodes](const testing::TestDatabase& db) {
                provideStatesProcedure(db);
                auto window = std::make_unique<FMain>(stateCodes);
                window->load();
                if (!shown(*window))
                    window.reset();
                return window;
            },
            [](publisher_browsers::PublisherWindow& w) {
                // The cast holds because a Program's functions are only given the window that its
                // own open made.
                QTest::mouseClick(static_cast<FMain&>(w).tb->button(QStringLiteral("Next")), Qt::LeftButton);
            },
            [](publisher_browsers::PublisherWindow& w) { return int(static_cast<FMain&>(w).editState()); }};
}

Program inkbind() {
    using publisher_browsers::inkbind::FMain;
    return {[](const testing::TestDatabase&) {
                auto window = std::make_unique<FMain>();
                // Unlike the other window, this one fills itself after it is shown, so readiness
                // is judged by the result set and not by activation. The wait keeps processing
                // events, which lets the control and a login dialog work.
                window->show();
                // The control opens once the window is shown, asking for a password meanwhile.
                if (!QTest::qWaitFor([&] { return window->rdc->Resultset() != nullptr; }))
                    window.reset();
                return window;
            },
            [](publisher_browsers::PublisherWindow& w) {
                QTest::mouseClick(static_cast<FMain&>(w).rdc->button(forms::Navigation::Next), Qt::LeftButton);
            },
            [](publisher_browsers::PublisherWindow& w) {
                // Uses the result set unchecked: open hands out a window only once there is one.
                return int(static_cast<FMain&>(w).rdc->Resultset()->EditMode());
            }};
}

// The five boxes of either window, in the order of the publishers' columns.
QStringList boxTexts(const publisher_browsers::PublisherWindow& w) {
    QStringList texts;
    for (const char* name : {"txtID", "txtName", "txtCity", "txtState", "txtCountry"})
        if (const auto* box = w.findChild<QLineEdit*>(QLatin1String(name)))
            texts.append(box->text());
    // A window with cboState in place of txtState gives four texts above: ID, name, city, country.
    // Inserting at 3 puts the state between city and country, so both windows yield the same
    // order.
    if (const auto* state = w.findChild<QComboBox*>(QStringLiteral("cboState")))
        texts.insert(3, state->currentText());
    return texts;
}

QLineEdit* box(const publisher_browsers::PublisherWindow& w, const char* name) {
    return w.findChild<QLineEdit*>(QLatin1String(name));
}

}  // namespace

// QTest carries column values in QVariant, so both types must be declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(LossPoint)

// Inkhouse, Inkhall and Inkbind after the server ended their session, on every engine. Their
// result set goes on over a new connection: the command that meets the loss says so, writes
// nothing and leaves the row, what was typed and the edit as they were; the same command again
// connects anew and does its work once.
class TestPublishersReconnect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { forms::installLoginDialog(); }
    void lostConnectionKeepsTheRowShown_data();
    void lostConnectionKeepsTheRowShown();
};

// The command's text steers the test by its start and end: "edit then next" types an edit because
// it starts with "edit" and runs Next because it ends with "next", while "edit" and "new" fall
// through to Save.
void TestPublishersReconnect::lostConnectionKeepsTheRowShown_data() {
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("command");  // next, save an edit, save a new publisher, delete
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<QString>("statement");  // the command's, where the loss comes in its middle
    QTest::addColumn<bool>("typedPassword");  // the login's password is typed in the login dialog
    const Program inkhouse = browser(QStringLiteral(INKHOUSE_STATE_CODES));
    const Program inkhall = browser(QStringLiteral(INKHALL_STATE_CODES));
    QTest::newRow("Inkhouse, Next, between commands") << inkhouse << "next" << LossPoint::BetweenCommands << "" << false;
    QTest::newRow("Inkhouse, Save of an edit, as the update is sent")
        << inkhouse << "edit" << LossPoint::InCommand << "^UPDATE publishers" << false;
    QTest::newRow("Inkhouse, Delete, between commands")
        << inkhouse << "delete" << LossPoint::BetweenCommands << "" << false;
    QTest::newRow("Inkhall, Save of a new publisher, while the server runs the insert")
        << inkhall << "new" << LossPoint::WhileServerRuns << "^INSERT INTO publishers" << false;
    QTest::newRow("Inkbind, Next, between commands") << inkbind() << "next" << LossPoint::BetweenCommands << "" << false;
    QTest::newRow("Inkbind, Next after an edit, while the server runs the update")
        << inkbind() << "edit then next" << LossPoint::WhileServerRuns << "^UPDATE publishers" << false;
    QTest::newRow("Inkbind, Save of a new publisher, as the insert is sent")
        << inkbind() << "new" << LossPoint::InCommand << "^INSERT INTO publishers" << false;
    QTest::newRow("Inkbind, Delete, while the server runs it")
        << inkbind() << "delete" << LossPoint::WhileServerRuns << "^DELETE FROM publishers" << false;
    QTest::newRow("Inkbind, Next after an edit, between commands, the password asked again")
        << inkbind() << "edit then next" << LossPoint::BetweenCommands << "" << true;
}

void TestPublishersReconnect::lostConnectionKeepsTheRowShown() {
    QFETCH(Program, program);
    QFETCH(QString, command);
    QFETCH(LossPoint, point);
    QFETCH(QString, statement);
    QFETCH(bool, typedPassword);
    PUBS_TEST_DATABASE(db);
    if (typedPassword && db->engine() != testing::TestEngine::PostgreSQL)
        QSKIP("the embedded database logs its test login in without a password");
    // Declared before the window, so it is destroyed after it.
    testing::ConnectionLoss loss(*db, point);
    std::unique_ptr<testing::TestLogin> login;
    std::unique_ptr<forms::DialogResponder> loginDialog;
    if (typedPassword) {
        login = testing::TestLogin::create(*db, QStringLiteral("Inkbind pass 1"));
        db->execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON publishers TO %1").arg(login->user()));
        // PostgreSQL lets an ordinary role end another role's session only as a member of that
        // role.
        db->execute(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(login->user()));  // to end its session
        login->defineDataSource();
        // Leaves the dialog as the place the password comes from, which the count of dialogs at
        // the end relies on. The change is process-wide, so later rows run without the variable
        // too unless it is set again.
        qunsetenv("PUBS_PASSWORD");
        // Lives until the test returns, since a second dialog is due when the repeated command
        // connects. It holds login by reference, which is declared earlier and so outlives it.
        loginDialog = std::make_unique<forms::DialogResponder>([&login](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword")), login->connectInfo().password);
            QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    } else if (!loss.throughFaultInjectingDriver()) {
        db->defineDataSource();  // the data source of odbc.ini, as a user defines it
    }
    const QStringList ids = publisherIds(*db);
    forms::MessageRecorder messages;
    const std::unique_ptr<publisher_browsers::PublisherWindow> w = program.open(*db);
    QVERIFY(w);
    // The second publisher leaves a third, ids[2], for Next to reach. For a new publisher this is
    // merely the row shown before.
    const QString on = command == QLatin1String("delete") ? kFiveRivers : ids[1];
    // Stopping at a message keeps a failing Next from looping forever; that message then counts
    // against the single one expected after the first run.
    while (box(*w, "txtID")->text() != on && messages.requests().isEmpty())
        program.next(*w);
    const QString city = QStringLiteral("Relinked");
    if (command.startsWith(QLatin1String("edit")))
        forms::retype(box(*w, "txtCity"), city);
    if (command == QLatin1String("new")) {
        w->mnuDataNew->trigger();
        QTest::keyClicks(box(*w, "txtID"), kNewId);
        QTest::keyClicks(box(*w, "txtName"), QStringLiteral("Relinked Press"));
    }
    const auto run = [&] {
        if (command.endsWith(QLatin1String("next")))
            program.next(*w);
        else if (command == QLatin1String("delete"))
            w->mnuDataDelete->trigger();
        else
            w->mnuDataSave->trigger();
    };
    // Taken with the edit pending: for an edit, boxes holds "Relinked" as its third text while row
    // still holds the stored city.
    const QStringList boxes = boxTexts(*w);
    const int editing = program.editing(*w);
    const QStringList row = publisherRow(*db, on);
    loss.sleepOnServer(QStringLiteral("publishers"));
    loss.endSession(QRegularExpression(statement));

    run();
    // Without this check, a loss that never happened would look like a command that simply worked.
    QCOMPARE(loss.ended(), 1);
    QCOMPARE(messages.requests().size(), 1);
    const forms::MessageRequest& lost = messages.requests()[0];
    QVERIFY2(lost.text.contains(QLatin1String("The connection to the server was lost. The next try connects anew.")),
             qPrintable(lost.text));
    QCOMPARE(boxTexts(*w), boxes);
    QCOMPARE(program.editing(*w), editing);
    QCOMPARE(publisherRow(*db, on), row);
    // An insert that slipped through would leave the row above untouched; only the count shows it.
    QCOMPARE(publisherIds(*db).size(), ids.size());

    run();
    // Still one message in total, so the repeated command raised none.
    QVERIFY2(messages.requests().size() == 1, qPrintable(messages.requests().last().text));
    // Asked at the start, and for the new connection: a typed password is not kept.
    QCOMPARE(loginDialog ? loginDialog->titles().size() : 0, typedPassword ? 2 : 0);
    if (command == QLatin1String("next"))
        QCOMPARE(box(*w, "txtID")->text(), ids[2]);
    // For "edit then next" this shows that moving on saved the pending edit.
    if (command.startsWith(QLatin1String("edit")))
        QCOMPARE(publisherRow(*db, on).value(2), city);
    if (command == QLatin1String("new"))
        QCOMPARE(publisherRow(*db, kNewId).value(1), QStringLiteral("Relinked Press"));
    if (command == QLatin1String("delete"))
        QCOMPARE(publisherRow(*db, kFiveRivers), QStringList());
    QCOMPARE(publisherIds(*db).size(),
             ids.size() + (command == QLatin1String("new") ? 1 : command == QLatin1String("delete") ? -1 : 0));
}

// The class is declared in a .cpp file, so its moc output has to be included here.
QTEST_MAIN(TestPublishersReconnect)
#include "tst_publishers_reconnect.moc"
