/*
 * Checks both sides of the login dialog: its look when no keyring can be reached, and its part in
 * opening a configured connection. The second test drives the real path, where opening a
 * connection with a missing or wrong password brings up the modal dialog and a responder fills it
 * in or cancels it. The environment is process-wide state here, so each data row sets or clears
 * the password variable before it connects.
 */
#include "contracts/ado/connection.h"
#include "contracts/settings.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/test_login.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace pubs;

// The connect path asks for the login that a server or the embedded database refused, and
// Cancel ends in the normal failure.
class TestLoginDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the bus address is already in place when the first dialog is
    // built.
    void initTestCase() {
        // A session bus that is not there: no keyring, whatever desktop runs the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        forms::installLoginDialog();
    }
    void withoutAKeyringRememberIsOff();
    void refusedLoginIsAskedAndRetried_data();
    void refusedLoginIsAskedAndRetried();
};

void TestLoginDialog::withoutAKeyringRememberIsOff() {
    forms::LoginDialog dialog({QStringLiteral("db.example.org"), QStringLiteral("ann"), {}, false,
                               QStringLiteral("password authentication failed for user \"ann\"")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.chkRemember->isEnabled());
    QVERIFY2(dialog.chkRemember->toolTip().contains(QStringLiteral("No system keyring")),
             qPrintable(dialog.chkRemember->toolTip()));
    // The reason for the disabled box has to reach a screen reader too, not just a mouse pointer
    // hovering over it.
    QCOMPARE(dialog.chkRemember->accessibleDescription(), dialog.chkRemember->toolTip());
}

void TestLoginDialog::refusedLoginIsAskedAndRetried_data() {
    QTest::addColumn<QByteArray>("environmentPassword");
    QTest::addColumn<bool>("answer");
    // An empty password stands for an unset variable, so this row connects with none at all, while
    // the next one has a password the server refuses.
    QTest::newRow("missing password, answered") << QByteArray() << true;
    QTest::newRow("wrong password, answered") << QByteArray("wrong") << true;
    QTest::newRow("missing password, cancelled") << QByteArray() << false;
}

void TestLoginDialog::refusedLoginIsAskedAndRetried() {
    QFETCH(QByteArray, environmentPassword);
    QFETCH(bool, answer);
    PUBS_TEST_DATABASE(db);
    const auto login = testing::TestLogin::create(*db, QStringLiteral("Dialog-pass 1"));
    if (environmentPassword.isEmpty())
        qunsetenv("PUBS_PASSWORD");
    else
        qputenv("PUBS_PASSWORD", environmentPassword);

    const QString password = login->connectInfo().password;
    // Must exist before the connection is opened, because that call does not return until the
    // dialog is answered. It captures locals by reference, so they are declared first and outlive
    // it. A failed QCOMPARE in here leaves only the lambda, not the test.
    forms::DialogResponder responder([&](QDialog& dialog) {
        auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("txtUser"));
        QCOMPARE(user->text(), login->user());
        QCOMPARE(forms::accessibilityProblems(dialog), QStringList());
        auto* box = dialog.findChild<QDialogButtonBox*>();
        // Cancels before any key is typed, which is the case the expected error text describes.
        if (!answer) {
            box->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword")), password);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword"))->echoMode(),
                 QLineEdit::Password);
        box->button(QDialogButtonBox::Ok)->click();
    });
    ado::Connection cn;
    if (answer) {
        settings::openConfiguredConnection(cn);
        QCOMPARE(cn.State(), ado::adStateOpen);
    } else {
        try {
            // Reaching the next line means no error was thrown, and QFAIL then ends the test.
            settings::openConfiguredConnection(cn);
            QFAIL("a cancelled login opened the connection");
        } catch (const sql::Error& error) {
            QCOMPARE(error.first().number, sql::status::kLoginFailed);
            // No password was tried, so the refusal's "check the password" would mislead.
            QCOMPARE(error.first().description,
                     QStringLiteral("The login of user '%1' was cancelled before a password was given.").arg(login->user()));
            // The text of an error may be shown or logged, so the password must not be in it.
            QVERIFY(!error.text().contains(password));
        }
    }
    // One dialog in every row: a typed password is accepted at the first retry, and a cancelled
    // login is not asked for again.
    QCOMPARE(responder.titles().size(), 1);
}

QTEST_MAIN(TestLoginDialog)
#include "tst_login_dialog.moc"
