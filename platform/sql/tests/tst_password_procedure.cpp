#include "platform/sql/error.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_login.h"

#include <QtTest>

using namespace pubs;
using testing::callPasswordProcedure;
using testing::changePassword;
using testing::kMasterPasswordCall;
using testing::kPasswordCall;
using testing::TestEngine;
using testing::TestLogin;

namespace {

QString unique(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

// The password procedure of both engines: sp_password on PostgreSQL, the function behind the
// embedded database's procedure on SQLite.
class TestPasswordProcedure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changesOnlyWithTheRightOldPassword_data();
    void changesOnlyWithTheRightOldPassword();
    void emptyNewPassword();
    void passwordsStayOutOfLogsAndFiles_data();
    void passwordsStayOutOfLogsAndFiles();
    void serverTakesOnlyPasswordsEveryClientHashesAlike();
};

void TestPasswordProcedure::changesOnlyWithTheRightOldPassword_data() {
    QTest::addColumn<bool>("rightOld");
    QTest::addColumn<QString>("wrongOld");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("callText");
    QTest::newRow("right old password") << true << QString() << QStringLiteral("Second-pass 2") << 0
                                        << kPasswordCall;
    QTest::newRow("wrong old password") << false << QStringLiteral("not it") << QStringLiteral("Second") << 1
                                        << kPasswordCall;
    QTest::newRow("old password in capitals") << false << QString() << QStringLiteral("Second") << 1
                                              << kPasswordCall;
    QTest::newRow("no old password") << false << QStringLiteral("") << QStringLiteral("Second") << 1
                                     << kPasswordCall;
    QTest::newRow("quotes and SQL characters") << true << QString()
                                              << QStringLiteral("it's \"x\"; -- ? $1 %s \\ {fn}") << 0
                                              << kPasswordCall;
    QTest::newRow("not ASCII") << true << QString() << QStringLiteral("Pässwörd-€-日本") << 0 << kPasswordCall;
    QTest::newRow("long") << true << QString() << QStringLiteral("0123456789").repeated(30) << 0
                          << kPasswordCall;
    // The name where SQL Server keeps its system procedures reaches the same procedure.
    QTest::newRow("right old password, in master") << true << QString() << QStringLiteral("Second") << 0
                                                   << kMasterPasswordCall;
    QTest::newRow("wrong old password, in master") << false << QStringLiteral("not it") << QStringLiteral("Second")
                                                   << 1 << kMasterPasswordCall;
}

// A change with the right old password lets a new connection log in with the new one and
// refuses the old; any other old password changes nothing. The calling login has no other right.
void TestPasswordProcedure::changesOnlyWithTheRightOldPassword() {
    QFETCH(bool, rightOld);
    QFETCH(QString, wrongOld);
    QFETCH(QString, newPassword);
    QFETCH(int, expected);
    QFETCH(QString, callText);
    PUBS_TEST_DATABASE(db);
    const QString old = QStringLiteral("First-pass 1");
    auto login = TestLogin::create(*db, old);
    auto driver = sql::openDriver(login->connectInfo());
    const QString given = rightOld ? old : wrongOld.isNull() ? old.toUpper() : wrongOld;

    QCOMPARE(changePassword(*driver, given, newPassword, callText), expected);
    QCOMPARE(login->logsIn(newPassword), expected == 0);
    QCOMPARE(login->logsIn(old), expected != 0);
}

// The embedded engine takes an empty new password as a login that needs none; a server login
// cannot log in with an empty password, so sp_password refuses it there.
void TestPasswordProcedure::emptyNewPassword() {
    PUBS_TEST_DATABASE(db);
    const QString old = QStringLiteral("First-pass 1");
    auto login = TestLogin::create(*db, old);
    auto driver = sql::openDriver(login->connectInfo());
    if (db->engine() == TestEngine::SQLite) {
        QCOMPARE(changePassword(*driver, old, QString()), 0);
        QVERIFY(login->logsIn(QString()));
        QCOMPARE(changePassword(*driver, QString(), QStringLiteral("Third")), 0);
        QVERIFY(!login->logsIn(QString()));
    } else {
        QCOMPARE(changePassword(*driver, old, QString()), 1);
        QVERIFY(login->logsIn(old));
    }
}

void TestPasswordProcedure::passwordsStayOutOfLogsAndFiles_data() {
    QTest::addColumn<QString>("callText");
    QTest::newRow("sp_password") << kPasswordCall;
    QTest::newRow("master.dbo.sp_password") << kMasterPasswordCall;
}

// Neither password of a change, right or wrong, reaches the server's statement log, the
// server's view of what its sessions run, or the database file.
void TestPasswordProcedure::passwordsStayOutOfLogsAndFiles() {
    QFETCH(QString, callText);
    PUBS_TEST_DATABASE(db);
    const QString old = unique(QStringLiteral("old-"));
    const QString wrong = unique(QStringLiteral("wrong-"));
    const QString refused = unique(QStringLiteral("refused-"));
    const QString changed = unique(QStringLiteral("new-"));
    auto login = TestLogin::create(*db, old);
    const QByteArray serverLogBefore = TestLogin::serverLog();
    auto caller = sql::openDriver(login->connectInfo());
    QCOMPARE(changePassword(*caller, wrong, refused, callText), 1);
    // Kept, so that the server still shows it as the caller's last statement.
    const auto call = callPasswordProcedure(*caller, old, changed, callText);

    const QStringList secrets = {old, wrong, refused, changed};
    auto verifyHoldsNone = [&](const QByteArray& bytes, const char* where) {
        for (const QString& secret : secrets) {
            QVERIFY2(!bytes.contains(secret.toUtf8()), where);
            QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)),
                     where);
        }
    };
    if (db->engine() == TestEngine::SQLite) {
        QFile file(db->connectInfo().location);
        QVERIFY(file.open(QIODevice::ReadOnly));
        verifyHoldsNone(file.readAll(), "the database file");
        const auto hash = db->query(QStringLiteral("SELECT password_hash FROM logins WHERE name = ?"),
                                    {login->user()});
        QVERIFY(hash.front().front().toString().startsWith(QLatin1String("$argon2id$")));
        return;
    }
    // The log must show the call, or the check would hold for a log that was never written.
    const QByteArray log = TestLogin::serverLog().mid(serverLogBefore.size());
    QVERIFY2(log.contains("sp_password"), "the test login's statements are not logged");
    verifyHoldsNone(log, "the server's log");
    auto observer = sql::openDriver(login->connectInfo(changed));
    auto activity = observer->prepare(QStringLiteral(
        "SELECT query FROM pg_stat_activity WHERE usename = current_user AND pid <> pg_backend_pid()"));
    activity->execute();
    QVERIFY(activity->fetch());
    const QByteArray query = activity->value(0).toString().toUtf8();
    QVERIFY(login->logsIn(changed));
    QVERIFY2(query.contains("sp_password"), query.constData());
    verifyHoldsNone(query, "pg_stat_activity");
}

// Clients hash a password after SASLprep (RFC 4013) unless it refuses the text: an old password
// that SASLprep changes is recognised in both forms, and a new one that it would change is
// refused, since a verifier of the wrong form would lock the login out.
void TestPasswordProcedure::serverTakesOnlyPasswordsEveryClientHashesAlike() {
    PUBS_TEST_DATABASE(db);
    if (db->engine() != TestEngine::PostgreSQL)
        QSKIP("SASLprep is the server's; the embedded database hashes the text it is given");
    const QString fullWidth = QStringLiteral("\uFF50ass word");  // NFKC: "pass word"
    auto login = TestLogin::create(*db, fullWidth);
    auto driver = sql::openDriver(login->connectInfo());
    QCOMPARE(changePassword(*driver, fullWidth, QStringLiteral("Second")), 0);
    QVERIFY(login->logsIn(QStringLiteral("Second")));
    QCOMPARE(changePassword(*driver, QStringLiteral("Second"), fullWidth), 1);
    QCOMPARE(changePassword(*driver, QStringLiteral("Second"), QStringLiteral("no\u00A0break")), 1);
    QVERIFY(login->logsIn(QStringLiteral("Second")));
}

QTEST_GUILESS_MAIN(TestPasswordProcedure)
#include "tst_password_procedure.moc"
