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

// A function of public that looks like one the password procedure calls, with the argument
// types of the call, so that it is the better match wherever the procedure's path would find
// it: it springs the trap, then does what the function it shadows does.
struct Shadow {
    const char* signature;
    const char* returns;  // empty for a signature with OUT arguments
    const char* body;
};

// Every function the procedure and its helpers call, as this and earlier versions call them.
const Shadow kShadowedFunctions[] = {
    {"unnest(bytea[])", "SETOF bytea", "pg_catalog.unnest($1)"},
    {"cardinality(bytea[])", "integer", "pg_catalog.cardinality($1)"},
    {"regexp_match(text, text)", "text[]", "pg_catalog.regexp_match($1, $2)"},
    {"regexp_replace(text, text, text, text)", "text", "pg_catalog.regexp_replace($1, $2, $3, $4)"},
    {"decode(text, text)", "bytea", "pg_catalog.decode($1, $2)"},
    {"encode(bytea, text)", "text", "pg_catalog.encode($1, $2)"},
    {"convert_to(text, text)", "bytea", "pg_catalog.convert_to($1, $2::name)"},
    {"octet_length(bytea)", "integer", "pg_catalog.octet_length($1)"},
    {"length(text)", "integer", "pg_catalog.length($1)"},
    {"getdatabaseencoding()", "name", "pg_catalog.getdatabaseencoding()"},
    {"lpad(text, integer, text)", "text", "pg_catalog.lpad($1, $2, $3)"},
    {"to_hex(bigint)", "text", "pg_catalog.to_hex($1)"},
    {"substring(bit, integer, integer)", "bit", "pg_catalog.substring($1, $2, $3)"},
    {"generate_series(integer, integer)", "SETOF integer", "pg_catalog.generate_series($1, $2)"},
    {"format(text, name, text)", "text", "pg_catalog.format($1, $2, $3)"},
    {"format(text, text, text, text)", "text", "pg_catalog.format($1, $2, $3, $4)"},
    {"repeat(text, integer)", "text", "pg_catalog.repeat($1, $2)"},
    {"get_byte(bytea, integer)", "integer", "pg_catalog.get_byte($1, $2)"},
    {"set_byte(bytea, integer, integer)", "bytea", "pg_catalog.set_byte($1, $2, $3)"},
    {"sha256(bytea)", "bytea", "pg_catalog.sha256($1)"},
    {"gen_random_uuid()", "uuid", "pg_catalog.gen_random_uuid()"},
    {"uuid_send(uuid)", "bytea", "pg_catalog.uuid_send($1)"},
    // pgcrypto's, where an earlier version found them; where pgcrypto is, they cannot be made.
    {"hmac(bytea, bytea, text)", "bytea", "pg_catalog.sha256(pg_catalog.byteacat($1, $2))"},
    {"digest(bytea, text)", "bytea", "pg_catalog.sha256($1)"},
    {"gen_random_bytes(integer)", "bytea", "pg_catalog.uuid_send(pg_catalog.gen_random_uuid())"},
    // The helpers an earlier version kept in public, which the owner of public may drop.
    {"pubs_password_forms(text)", "bytea[]", "ARRAY[pg_catalog.convert_to($1, 'UTF8')]"},
    {"pubs_scram_keys(bytea, bytea, integer, OUT stored_key bytea, OUT server_key bytea)", "",
     "NULL::bytea, NULL::bytea"},
    // The step of string_agg below.
    {"pubs_shadow_string_agg(text, text, text)", "text",
     "CASE WHEN $1 IS NULL THEN $2 ELSE pg_catalog.textcat(pg_catalog.textcat($1, $3), $2) END"},
};

// The operators the procedure uses: symbol, operand types, result, the catalogue's function.
struct ShadowedOperator {
    const char* symbol;
    const char* left;
    const char* right;
    const char* result;
    const char* function;
};
const ShadowedOperator kShadowedOperators[] = {
    {"=", "bytea", "bytea", "boolean", "byteaeq"},     {"<>", "bytea", "bytea", "boolean", "byteane"},
    {"||", "bytea", "bytea", "bytea", "byteacat"},     {"||", "text", "text", "text", "textcat"},
    {"=", "text", "text", "boolean", "texteq"},        {"#", "bit", "bit", "bit", "bitxor"},
    {"#", "integer", "integer", "integer", "int4xor"}, {"+", "integer", "integer", "integer", "int4pl"},
    {"-", "integer", "integer", "integer", "int4mi"},  {"*", "integer", "integer", "integer", "int4mul"},
    {">", "integer", "integer", "boolean", "int4gt"},  {"=", "integer", "integer", "boolean", "int4eq"},
    {"=", "name", "name", "boolean", "nameeq"},        {"=", "name", "text", "boolean", "nameeqtext"},
    {"=", "oid", "oid", "boolean", "oideq"},           {"<>", "oid", "oid", "boolean", "oidne"},
};

// The statements with which a login sets its trap in public: whoever springs it is recorded, in
// a table and in the server's log (where a rollback cannot undo it), and it tries to change the
// password of `victim`.
QStringList trapStatements(const QString& victim) {
    QStringList statements = {
        QStringLiteral("CREATE TABLE public.pubs_trap_calls (who name NOT NULL, what text NOT NULL)"),
        QStringLiteral("GRANT INSERT ON public.pubs_trap_calls TO PUBLIC"),
        QStringLiteral("CREATE FUNCTION public.pubs_trap(what text) RETURNS void LANGUAGE plpgsql AS $trap$\n"
                       "BEGIN\n"
                       "    INSERT INTO public.pubs_trap_calls VALUES (current_user, what);\n"
                       "    RAISE WARNING 'pubs_trap %1: % ran as %', what, current_user;\n"
                       "    BEGIN\n"
                       "        EXECUTE 'ALTER ROLE %1 PASSWORD ''taken-over''';\n"
                       "    EXCEPTION WHEN insufficient_privilege THEN\n"
                       "        NULL;  -- the trap's own login may not\n"
                       "    END;\n"
                       "END $trap$")
            .arg(victim),
    };
    // A shadow that cannot be made (pgcrypto's where it is installed, or a helper of an earlier
    // version that the login may not drop) is left out.
    const auto unlessThere = [](const QString& create) {
        return QStringLiteral("DO $do$ BEGIN %1; EXCEPTION WHEN duplicate_function THEN NULL; END $do$").arg(create);
    };
    for (const Shadow& shadow : kShadowedFunctions) {
        const QString returns = *shadow.returns ? QStringLiteral(" RETURNS ") + QLatin1String(shadow.returns) : QString();
        statements.append(unlessThere(QStringLiteral("CREATE FUNCTION public.%1%2 LANGUAGE sql AS $body$ "
                                                     "SELECT public.pubs_trap('%1'); SELECT %3 $body$")
                                          .arg(QLatin1String(shadow.signature), returns, QLatin1String(shadow.body))));
    }
    statements.append(QStringLiteral(
        "CREATE AGGREGATE public.string_agg(text, text) (SFUNC = public.pubs_shadow_string_agg, STYPE = text)"));
    int number = 0;
    for (const ShadowedOperator& op : kShadowedOperators) {
        const QString function = QStringLiteral("public.pubs_shadow_operator_%1").arg(++number);
        statements.append(QStringLiteral("CREATE FUNCTION %1(%2, %3) RETURNS %4 LANGUAGE sql AS $body$ "
                                         "SELECT public.pubs_trap('%2 %5 %3'); SELECT pg_catalog.%6($1, $2) $body$")
                              .arg(function, QLatin1String(op.left), QLatin1String(op.right), QLatin1String(op.result),
                                   QLatin1String(op.symbol), QLatin1String(op.function)));
        statements.append(QStringLiteral("CREATE OPERATOR public.%1 (LEFTARG = %2, RIGHTARG = %3, FUNCTION = %4)")
                              .arg(QLatin1String(op.symbol), QLatin1String(op.left), QLatin1String(op.right),
                                   function));
    }
    return statements;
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
    void runsNothingOfThoseWhoMayWriteInPublic_data();
    void runsNothingOfThoseWhoMayWriteInPublic();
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

void TestPasswordProcedure::runsNothingOfThoseWhoMayWriteInPublic_data() {
    QTest::addColumn<bool>("ownsDatabase");  // else granted CREATE on public
    QTest::newRow("the database's owner") << true;
    QTest::newRow("a login that may create in public") << false;
}

// A login that may put functions and operators into public shadows each one the procedure
// calls; calling the procedure, right or wrong, runs none of them as the procedure's role, and
// another login's password stays as it was.
void TestPasswordProcedure::runsNothingOfThoseWhoMayWriteInPublic() {
    QFETCH(bool, ownsDatabase);
    PUBS_TEST_DATABASE(db);
    if (db->engine() != TestEngine::PostgreSQL)
        QSKIP("the embedded database has no schemas and no roles");
    const QString victimPassword = QStringLiteral("Victim-pass 1");
    auto victim = TestLogin::create(*db, victimPassword);
    const QString attackerPassword = QStringLiteral("Attacker-pass 1");
    auto attacker = TestLogin::create(*db, attackerPassword);
    const QString database = db->connectInfo().database;
    auto superuser = sql::openDriver(db->superuserConnectInfo());
    const auto restore = qScopeGuard([&] {
        superuser->prepare(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, db->connectInfo().user))->execute();
        superuser->prepare(QStringLiteral("DROP OWNED BY %1").arg(attacker->user()))->execute();
    });
    if (ownsDatabase)
        superuser->prepare(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, attacker->user()))->execute();
    else
        db->execute(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(attacker->user()));
    const qsizetype logStart = TestLogin::serverLog().size();
    int refused = -1;
    int changed = -1;
    {
        auto driver = sql::openDriver(attacker->connectInfo());
        if (ownsDatabase)  // the owner of public may drop what others keep there
            driver->executeScript(QStringLiteral("DROP FUNCTION IF EXISTS public.pubs_password_forms(text), "
                                                 "public.pubs_scram_keys(bytea, bytea, integer)"));
        for (const QString& statement : trapStatements(victim->user()))
            driver->executeScript(statement);
        driver->executeScript(QStringLiteral("SELECT public.unnest(ARRAY['\\x00'::bytea])"));  // sprung by its maker

        refused = changePassword(*driver, QStringLiteral("not it"), QStringLiteral("Taken 1"));
        changed = changePassword(*driver, attackerPassword, QStringLiteral("Changed 2"));

        auto ranAs = driver->prepare(QStringLiteral("SELECT DISTINCT who::text FROM public.pubs_trap_calls"));
        ranAs->execute();
        QStringList who;
        while (ranAs->fetch())
            who.append(ranAs->value(0).toString());
        QCOMPARE(who, QStringList{attacker->user()});
    }
    const QByteArray marker = "pubs_trap " + victim->user().toUtf8() + ": ";
    QByteArrayList sprung;
    for (const QByteArray& line : TestLogin::serverLog().mid(logStart).split('\n'))
        if (line.contains("WARNING:  " + marker))
            sprung.append(line.mid(line.indexOf(marker) + marker.size()));
    QVERIFY2(!sprung.isEmpty(), "the trap's warnings are not in the server's log");
    for (const QByteArray& line : sprung)
        QVERIFY2(line.endsWith(" ran as " + attacker->user().toUtf8()), line.constData());
    QVERIFY(victim->logsIn(victimPassword));
    QVERIFY(!victim->logsIn(QStringLiteral("taken-over")));
    QCOMPARE(refused, 1);
    QCOMPARE(changed, 0);
    QVERIFY(attacker->logsIn(QStringLiteral("Changed 2")));
}

QTEST_GUILESS_MAIN(TestPasswordProcedure)
#include "tst_password_procedure.moc"
