#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_engine.h"
#include "contracts/settings.h"
#include "password_change/f_main.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/testing/private_keyring.h"
#include "platform/sql/testing/test_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace pubs;
using pubs::forms::retype;
using pubs::password_change::FMain;
using pubs::testing::TestLogin;

namespace {

const QString kOld = QStringLiteral("Old-pass 1");
const QString kNew = QStringLiteral("New-pass 2");

// Answers the login dialog with `password`, asking to remember it or not.
void answerLogin(QDialog& dialog, const QString& password, bool remember) {
    retype(dialog.findChild<QLineEdit*>(QStringLiteral("txtPassword")), password);
    auto* chkRemember = dialog.findChild<QCheckBox*>(QStringLiteral("chkRemember"));
    QVERIFY(chkRemember->isEnabled());
    chkRemember->setChecked(remember);
    dialog.accept();
}

// How many login dialogs opening the data source pubs asks, each answered with `password`
// and not remembered.
int loginsAskedToOpen(const QString& password) {
    forms::DialogResponder asked([&](QDialog& dialog) { answerLogin(dialog, password, false); });
    rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs")).Close();
    return int(asked.titles().size());
}

QByteArray settingsFile() {
    QFile file(settings::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A password the user asked the login dialog to remember follows the change: the keyring holds
// the new one. One not remembered never reaches the keyring. On every engine, with a keyring of
// the test's own.
class TestLatchmarkKeyring : public QObject {
    Q_OBJECT

public:
    TestLatchmarkKeyring(QString keyringProblem, bool keyringFailed)
        : keyringProblem_(std::move(keyringProblem)), keyringFailed_(keyringFailed) {}

private Q_SLOTS:
    void initTestCase();
    void changeThroughTheLoginDialog_data();
    void changeThroughTheLoginDialog();

private:
    QString keyringProblem_;
    bool keyringFailed_;
};

void TestLatchmarkKeyring::initTestCase() {
    if (keyringFailed_)
        QFAIL(qPrintable(keyringProblem_));
    if (!keyringProblem_.isEmpty())
        QSKIP(qPrintable(keyringProblem_));
    forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), QStringLiteral("Latchmark"),
                       forms::CommandLine::Ignored);
}

void TestLatchmarkKeyring::changeThroughTheLoginDialog_data() {
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

void TestLatchmarkKeyring::changeThroughTheLoginDialog() {
    QFETCH(bool, remember);
    PUBS_TEST_DATABASE(db);
    const auto login = TestLogin::create(*db, kOld);
    login->defineDataSource();
    qunsetenv("PUBS_PASSWORD");  // the login's password comes from the dialog
    forms::MessageRecorder messages;
    {
        forms::DialogResponder loginDialog([&](QDialog& dialog) { answerLogin(dialog, kOld, remember); });
        FMain w(QStringLiteral("{? = call sp_password (?,?) }"));
        w.show();
        retype(w.txtOld, kOld);
        retype(w.txtNew, kNew);
        retype(w.txtNewConfirm, kNew);
        forms::click(w.cmd[0]);
        QCOMPARE(loginDialog.titles().size(), 1);
    }
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().front().text, QStringLiteral("Password changed."));
    QVERIFY(login->logsIn(kNew));

    // The keyring is asked from now on, as it would be had the user remembered any password;
    // it has the new password of a remembered login, and nothing of the other.
    QSettings(settings::settingsFilePath(), QSettings::IniFormat).setValue(QStringLiteral("server/remember_password"), true);
    QCOMPARE(loginsAskedToOpen(kNew), remember ? 0 : 1);
    const QByteArray file = settingsFile();
    QVERIFY(!file.contains(kOld.toUtf8()) && !file.contains(kNew.toUtf8()));
}

int main(int argc, char* argv[]) {
    QString keyringProblem;
    bool keyringFailed = false;
    const auto keyring = testing::PrivateKeyring::start(&keyringProblem, &keyringFailed);
    QApplication app(argc, argv);
    TestLatchmarkKeyring test(keyringProblem, keyringFailed);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_latchmark_keyring.moc"
