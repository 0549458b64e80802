#include "contracts/rdo/rdo_engine.h"
#include "platform/forms/remote_data_control.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/sql/testing/test_database.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace pubs;
using forms::RemoteDataControl;

namespace {

const QString kSelect = QStringLiteral("SELECT pub_id, pub_name FROM publishers");

// A window with the control and one box bound to pub_id.
struct Form {
    explicit Form(const QString& dataSourceName)
        : rdc(new RemoteDataControl({dataSourceName, kSelect, QStringLiteral("Publishers")}, &window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(txtID);
        layout->addWidget(rdc);
        rdc->bind(txtID, QStringLiteral("pub_id"));
    }

    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    QLineEdit* txtID = new QLineEdit(&window);
    RemoteDataControl* rdc;
};

}  // namespace

// The RemoteData control's own life and its Error event, on every engine; what it does for a
// window is tested with Inkbind's.
class TestRemoteDataControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithItsWindowAndClosesWithIt();
    void errorEventCarriesTheFailure();
    void withoutAHandlerTheControlShowsTheError();
    void failureToOpenIsReportedOnceTheWindowIsShown();
    void opensOnceTheWindowIsShown();
};

// Hidden without closing, the window keeps its rows; closed, it lets them go.
void TestRemoteDataControl::opensWithItsWindowAndClosesWithIt() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    const QString first = db->query(kSelect).first().first().toString();
    Form form(QStringLiteral("pubs"));
    QVERIFY(!form.rdc->Resultset());
    QVERIFY(form.show());
    QVERIFY(form.rdc->Resultset());
    QCOMPARE(form.txtID->text(), first);
    QCOMPARE(form.rdc->Resultset()->EditMode(), rdo::rdEditNone);

    form.window.hide();
    QVERIFY(form.rdc->Resultset());
    QVERIFY(form.show());
    form.window.close();
    QVERIFY(!form.rdc->Resultset());
    QVERIFY(!db->openInThisProcess());
    QCOMPARE(form.txtID->text(), QString());
    QVERIFY(!form.rdc->button(forms::Navigation::Next)->isEnabled());

    QVERIFY(form.show());  // shown again, it opens again
    QCOMPARE(form.txtID->text(), first);
}

// The event carries the failure's first message; the messages themselves are in rdoErrors, and
// the control shows nothing of its own.
void TestRemoteDataControl::errorEventCarriesTheFailure() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    Form form(QStringLiteral("nowhere"));
    QList<RemoteDataControl::ErrorEvent> events;
    connect(form.rdc, &RemoteDataControl::Error, this,
            [&](RemoteDataControl::ErrorEvent& event) { events.append(event); });
    QVERIFY(form.show());
    QCOMPARE(events.size(), 1);
    const rdo::rdoErrorList& errors = rdo::engine().rdoErrors();
    QVERIFY(errors.Count() > 0);
    QCOMPARE(events[0].Number, errors.Item(0).Number());
    QCOMPARE(events[0].Description, errors.Item(0).Description());
    QVERIFY2(events[0].Description.contains(QLatin1String("'nowhere'")), qPrintable(events[0].Description));
    QVERIFY(!events[0].CancelDisplay);
    QVERIFY(events[0].HelpFile.isEmpty());
    QVERIFY(messages.requests().isEmpty());
    QVERIFY(!form.rdc->Resultset());
    QVERIFY(form.txtID->isReadOnly());
}

void TestRemoteDataControl::withoutAHandlerTheControlShowsTheError() {
    PUBS_TEST_DATABASE(db);
    forms::MessageRecorder messages;
    Form form(QStringLiteral("nowhere"));
    QVERIFY(form.show());
    QCOMPARE(messages.requests().size(), 1);
    const rdo::rdoError& first = rdo::engine().rdoErrors().Item(0);
    QCOMPARE(messages.requests()[0].text, QString::number(first.Number()) + QStringLiteral("\r\n") + first.Description());
}

// The report of a failure to open, a message box with its own event loop, comes once the
// window's show is over: run inside it, it crashed the program on a desktop's window system.
void TestRemoteDataControl::failureToOpenIsReportedOnceTheWindowIsShown() {
    PUBS_TEST_DATABASE(db);
    Form form(QStringLiteral("nowhere"));
    bool showReturned = false;
    QList<bool> reportedAfterShow;
    connect(form.rdc, &RemoteDataControl::Error, this,
            [&](RemoteDataControl::ErrorEvent&) { reportedAfterShow.append(showReturned); });
    form.window.show();
    showReturned = true;
    QTRY_COMPARE(reportedAfterShow, QList<bool>{true});
}

// Opening may ask for the login in a dialog, with its own event loop, as the report of a failure
// does: it waits until the show is over, and a window closed meanwhile opens nothing.
void TestRemoteDataControl::opensOnceTheWindowIsShown() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    Form shown(QStringLiteral("pubs"));
    shown.window.show();
    QVERIFY(!shown.rdc->Resultset());
    QTRY_VERIFY(shown.rdc->Resultset());
    shown.window.close();

    Form closed(QStringLiteral("pubs"));
    closed.window.show();
    closed.window.close();
    QCoreApplication::processEvents();
    QVERIFY(!closed.rdc->Resultset());
    QVERIFY(!db->openInThisProcess());
}

QTEST_MAIN(TestRemoteDataControl)
#include "tst_remote_data_control.moc"
