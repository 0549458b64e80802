/*
 * Checks the ODBC driver by running real statements on PostgreSQL and comparing values, error
 * records and dialect text with what the sample data should give. Each test takes its own database
 * from a macro, opens one or more drivers on it and mostly reads back through firstValue; expected
 * failures are caught with failureOf and then inspected. The password test is different: it starts
 * this same program again as a child process, and an environment variable sends that child into
 * connectChild instead of the tests. The parent then judges the child by its printed text and by
 * the log files it left.
 */
#include "platform/sql/currency.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/odbc/tests/odbc_test_support.h"
#include "platform/sql/testing/driver_registration.h"
#include "platform/sql/testing/test_login.h"

using namespace pubs;
using testing::failureOf;
using testing::verifyNoSecretIn;
using sql::ParamDirection;
using sql::ParamType;
using sql::status::kErrorsInCommand;
using sql::status::kFail;
using sql::status::kIntegrityViolation;
using sql::status::kLoginFailed;
using sql::status::kTooLong;

// The ODBC driver against the PostgreSQL test server; in the sqlite variant the tests that
// talk to the server are skipped. (What needs no server is in tst_odbc_connect.)
class TestOdbcDriver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs slots by name: it calls the one ending in _data first, then runs its partner
    // once for each row, so renaming one means renaming the other.
    void refusedLoginOrMissingDatabaseSaysWhatToFix_data();
    void refusedLoginOrMissingDatabaseSaysWhatToFix();
    void statementFailureKeepsStateAndStatus_data();
    void statementFailureKeepsStateAndStatus();
    void contractTakesIntegersAndBooleansAndReadsBoolean_data();
    void contractTakesIntegersAndBooleansAndReadsBoolean();
    void readsValuesOfEveryKind();
    void readsResultsLargerThanOneBlock();
    void returnsReturnAndOutputValues();
    void callEscapesWithQualifiedNamesPassThrough();
    void dialectFitsTheServer();
    void droppedConnectionFailsCleanly();
    void connectsToADataSourceByName();
    void passwordStaysOutOfTheDriversLogs_data();
    void passwordStaysOutOfTheDriversLogs();
    void testDatabasesAreFreshAndSeparate();
};


namespace {

// A database on the test server, or a skip when this process does not run against it.
#define PUBS_TEST_POSTGRES(var)                                                                \
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)                           \
        QSKIP("talks to the PostgreSQL test server (the .postgresql variant)");               \
    PUBS_TEST_DATABASE(var)

// Prepares, binds by position from 0 and executes, then gives the first column of the first row.
// Values are bound without a ParamType, so the driver's default for untyped values is exercised
// here too. Further rows are not fetched, and errors pass through to the caller, which lets
// failureOf wrap a call to it.
QVariant firstValue(sql::Driver& driver, const QString& sql, const QVariantList& values = {}) {
    auto st = driver.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st->bind(i, values[i]);
    st->execute();
    // An empty result turns into a text rather than a null, so a comparison with NULL or a number
    // fails and shows why.
    if (!st->fetch())
        return QStringLiteral("<no row>");
    return st->value(0);
}

// If this variable is set at all, main runs the child. Its value then picks the way to connect.
const char kConnectChild[] = "PUBS_TEST_CONNECT_CHILD";

// The child side of passwordStaysOutOfTheDriversLogs: a connection to the configured server,
// or to the data source pubs, with the login of PUBS_SUITE_HOME's settings and PUBS_PASSWORD,
// in a process whose ODBC settings the parent wrote (psqlODBC reads its logs' settings when it
// is loaded). Prints how a Boolean reads, or how the connection failed.
int connectChild() {
    // The path is given in full, so no application name or QCoreApplication is needed; main calls
    // this before it makes one.
    const QSettings settings(QDir(qEnvironmentVariable("PUBS_SUITE_HOME")).filePath(QStringLiteral("pubs-suite.conf")),
                             QSettings::IniFormat);
    const sql::ConnectInfo login{QStringLiteral("PostgreSQL"), settings.value(QStringLiteral("server/location")).toString(),
                                 settings.value(QStringLiteral("server/database")).toString(),
                                 settings.value(QStringLiteral("server/user")).toString(),
                                 qEnvironmentVariable("PUBS_PASSWORD")};
    try {
        // Only the exact text "data source" takes the data source; any other value, such as
        // "server", goes through openDriver.
        const std::unique_ptr<sql::Driver> driver =
            qEnvironmentVariable(kConnectChild) == u"data source"
                ? sql::OdbcDriver::connectDataSource(QStringLiteral("pubs"), login.user, login.password)
                : sql::openDriver(login);
        // A connection alone is not enough: the parent accepts only "connected", so a Boolean that
        // arrives as text or a number fails the test as well.
        std::fputs(firstValue(*driver, QStringLiteral("SELECT true")).typeId() == QMetaType::Bool ? "connected"
                                                                                               : "no Boolean",
                   stdout);
    } catch (const sql::Error& error) {
        std::fputs(qPrintable(error.text()), stdout);
    }
    // The exit code is 0 for a failed connection too. The parent has to compare the printed text,
    // which also carries the reason into its failure message.
    return 0;
}

}  // namespace

// Each row changes one part of a working login, so the expected number and message can come from
// that part alone.
void TestOdbcDriver::refusedLoginOrMissingDatabaseSaysWhatToFix_data() {
    QTest::addColumn<QString>("database");  // empty: the test database
    QTest::addColumn<QString>("user");      // empty: the test server's login
    QTest::addColumn<QString>("password");  // "<good>": the login's password
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "" << "" << testing::kOddPassword << kLoginFailed
                                    << "refused the login of user 'pubs_test': check the user name and password";
    // The empty password is really sent: only "<good>" is replaced, whereas an empty database or
    // user falls back to the working one.
    QTest::newRow("no password") << "" << "" << "" << kLoginFailed << "refused the login of user";
    QTest::newRow("unknown user") << "" << "nobody_here" << "<good>" << kLoginFailed
                                  << "refused the login of user 'nobody_here'";
    // Here the login itself is right, so the status is kFail and not kLoginFailed, and the message
    // names the remedy.
    QTest::newRow("no pubs database") << "nopubs" << "" << "<good>" << kFail
                                      << "has no database 'nopubs'; create it with pubs-admin create-server";
}

void TestOdbcDriver::refusedLoginOrMissingDatabaseSaysWhatToFix() {
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(qint32, number);
    QFETCH(QString, message);
    PUBS_TEST_POSTGRES(db);
    const sql::ConnectInfo good = db->connectInfo();
    // The fields are filled by position: provider, location, database, user, password. For
    // "unknown user" this gives the good database, 'nobody_here' and the good password.
    const sql::ConnectInfo info{good.provider, good.location, database.isEmpty() ? good.database : database,
                                user.isEmpty() ? good.user : user,
                                password == QLatin1String("<good>") ? good.password : password};
    // The connection is made inside openDriver, so no statement is needed to bring the failure
    // out.
    const auto error = failureOf([&] { sql::openDriver(info); });
    QCOMPARE(error.origin(), sql::Error::Origin::Provider);
    QCOMPARE(error.first().number, number);
    QCOMPARE(error.first().source, QStringLiteral("PostgreSQL ODBC driver"));
    QVERIFY2(error.first().description.contains(message), qPrintable(error.text()));
    // Both passwords are looked for because the rows differ in which one they send: "wrong
    // password" sends kOddPassword, the "<good>" rows the real one.
    verifyNoSecretIn(error, good.password);
    verifyNoSecretIn(error, testing::kOddPassword);
}

// Several SQLSTATEs share one status: 23505 and 23503 both become kIntegrityViolation, while 42601
// and P0001 become kErrorsInCommand. The state is therefore checked next to the number, as it
// alone tells them apart.
void TestOdbcDriver::statementFailureKeepsStateAndStatus_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("sqlState");
    QTest::addColumn<QString>("message");
    // The key '102-45-7731' belongs to an author of the sample data; dialectFitsTheServer finds
    // the same one by address.
    QTest::newRow("duplicate key")
        << "INSERT INTO authors (au_id, au_lname, au_fname, contract) VALUES ('102-45-7731', 'a', 'b', TRUE)"
        << kIntegrityViolation << "23505" << "duplicate key value violates unique constraint";
    QTest::newRow("foreign key") << "DELETE FROM titles WHERE title_id = 'BU1032'" << kIntegrityViolation
                                 << "23503" << "violates foreign key constraint";
    // 'CAL' has three characters and the column takes two. With no WHERE the update touches the
    // sample rows, so the length check is sure to be reached.
    QTest::newRow("too long") << "UPDATE authors SET state = 'CAL'" << kTooLong << "22001"
                              << "value too long for type character varying(2)";
    QTest::newRow("syntax") << "SELEC 1" << kErrorsInCommand << "42601" << "syntax error";
    // The notice comes before the exception, so this row fails if the notice ends up as the first
    // record in place of the error.
    QTest::newRow("notice, then error")
        << "DO $$ BEGIN RAISE NOTICE 'first a notice'; RAISE EXCEPTION 'then the error'; END $$"
        << kErrorsInCommand << "P0001" << "then the error";
    // Longer than the largest buffer an ODBC call can be given.
    QTest::newRow("message of 40000 characters")
        << "DO $$ BEGIN RAISE EXCEPTION 'long %', repeat('x', 40000); END $$" << kErrorsInCommand << "P0001"
        << "long " + QString(1000, u'x');
}

void TestOdbcDriver::statementFailureKeepsStateAndStatus() {
    QFETCH(QString, sql);
    QFETCH(qint32, number);
    QFETCH(QString, sqlState);
    QFETCH(QString, message);
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    // Prepare and execute are both inside the lambda, so the test holds whichever of them reports
    // the error. No transaction is open, so the failed statement leaves none behind to block the
    // count at the end.
    const auto error = failureOf([&] { driver->prepare(sql)->execute(); });
    QCOMPARE(error.origin(), sql::Error::Origin::Provider);
    QCOMPARE(error.first().number, number);
    QCOMPARE(error.first().sqlState, sqlState);
    QCOMPARE(error.first().source, QStringLiteral("PostgreSQL ODBC driver"));
    QVERIFY2(error.first().description.contains(message), qPrintable(error.text()));
    // The connection is still usable.
    QCOMPARE(firstValue(*driver, QStringLiteral("SELECT count(*) FROM authors")), QVariant(qint64(26)));
}

// Both values appear in both types, so a driver that wrote one constant or ignored the type would
// fail at least one row.
void TestOdbcDriver::contractTakesIntegersAndBooleansAndReadsBoolean_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ParamType>("type");
    QTest::addColumn<bool>("expected");
    QTest::newRow("integer 1") << QVariant(1) << ParamType::Integer << true;
    QTest::newRow("integer 0") << QVariant(0) << ParamType::Integer << false;
    QTest::newRow("Boolean true") << QVariant(true) << ParamType::Boolean << true;
    QTest::newRow("Boolean false") << QVariant(false) << ParamType::Boolean << false;
}

// The statement way of the author programs binds contract as 1 or 0, the recordset way as a
// Boolean; both must be written, and contract reads as a Boolean, on every engine.
void TestOdbcDriver::contractTakesIntegersAndBooleansAndReadsBoolean() {
    QFETCH(QVariant, value);
    QFETCH(ParamType, type);
    QFETCH(bool, expected);
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto insert = driver->prepare(QStringLiteral(
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, 'L', 'F', 'P', ?)"));
    insert->bind(0, QStringLiteral("998-00-0001"), ParamType::Text);
    insert->bind(1, value, type);
    insert->execute();
    const QString read = QStringLiteral("SELECT contract FROM authors WHERE au_id = ?");
    const QVariant written = firstValue(*driver, read, {QStringLiteral("998-00-0001")});
    // The type is checked before the value because toBool would also turn an integer 1 into true
    // and hide a wrong type.
    QCOMPARE(written.metaType().id(), QMetaType::Bool);
    QCOMPARE(written.toBool(), expected);

    auto update = driver->prepare(QStringLiteral("UPDATE authors SET contract = ? WHERE au_id = ?"));
    // Binds the opposite value in the row's own type. For "integer 1", expected is true, so 0 is
    // bound and the last check reads false; for "Boolean false" it binds true.
    update->bind(0, type == ParamType::Integer ? QVariant(expected ? 0 : 1) : QVariant(!expected), type);
    update->bind(1, QStringLiteral("998-00-0001"), ParamType::Text);
    update->execute();
    // Shows that the WHERE parameter matched the inserted author; without it, a missed row would
    // only appear as an unchanged value.
    QCOMPARE(update->rowsAffected(), 1);
    QCOMPARE(firstValue(*driver, read, {QStringLiteral("998-00-0001")}), QVariant(!expected));
}

// Reads one row that holds integers, a double, NULL, an empty text, short and long non-ASCII text
// and money, then writes a decimal and reads it back.
void TestOdbcDriver::readsValuesOfEveryKind() {
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    // The three markers are numbered in the order they stand in the text: the varchar(3) value is
    // 0, the repeated letter 1 and the account 2.
    auto st = driver->prepare(QStringLiteral(
        "SELECT 42::bigint, 7::smallint, 2.5::float8, NULL::integer, ''::varchar, "
        "?::varchar(3), repeat(?, 3000), balance, balance * 3 "
        "FROM accounts WHERE accountid = ?"));
    // This is three characters to the server, which is why it fits varchar(3), but four UTF-16
    // units in a QString, as the middle one is a surrogate pair. Counting units as characters
    // would cut it or refuse it.
    const QString wide = QStringLiteral("a\U0001F600b");  // a character outside the BMP
    st->bind(0, wide, ParamType::Text);
    // This letter takes two bytes in UTF-8, so 3000 of them are 6000 bytes, and a mix-up of bytes
    // and characters shows in the long value.
    st->bind(1, QStringLiteral("ż"), ParamType::Text);
    st->bind(2, 5, ParamType::Integer);
    st->execute();
    QVERIFY(st->fetch());
    // Integers of different widths, bigint here and smallint next, are both expected as qint64.
    QCOMPARE(st->value(0), QVariant(qint64(42)));
    QCOMPARE(st->value(1), QVariant(qint64(7)));
    QCOMPARE(st->value(2), QVariant(2.5));
    QVERIFY(sql::isNull(st->value(3)));
    // The empty text and the NULL before it must stay distinct; a driver that judged by length
    // alone would merge them.
    QVERIFY(!sql::isNull(st->value(4)));
    QCOMPARE(st->value(4), QVariant(QString(QLatin1String(""))));
    QCOMPARE(st->value(5), QVariant(wide));
    QCOMPARE(st->value(6), QVariant(QString(3000, QChar(u'ż'))));  // longer than a bound buffer
    // Money stays exact: it reads as a Currency, never as a binary fraction.
    QCOMPARE(st->value(7), QVariant::fromValue(sql::Currency::fromCents(1000001)));
    // The balance is 10000.01, and three times that is 30000.03, or 3000003 cents. The product is
    // an expression and not a column, yet must read as a Currency too.
    QCOMPARE(st->value(8), QVariant::fromValue(sql::Currency::fromCents(3000003)));
    QVERIFY(!st->fetch());

    auto insert = driver->prepare(QStringLiteral("INSERT INTO accounts (accountid, name, balance) VALUES (?, ?, ?)"));
    insert->bind(0, 99, ParamType::Integer);
    insert->bind(1, QStringLiteral("Exact"), ParamType::Text);
    // The amount is handed over as text, so its digits never pass through a double.
    insert->bind(2, QStringLiteral("1234567890.10"), ParamType::Decimal);
    insert->execute();
    // 1234567890.10 plus 0.20 is 1234567890.30, which is 123456789030 cents; an error of a single
    // cent on the way in or out would fail here.
    QCOMPARE(firstValue(*driver, QStringLiteral("SELECT sum(balance) + 0.20 FROM accounts WHERE accountid = ?"), {99}),
             QVariant::fromValue(sql::Currency::fromCents(123456789030)));
    // A decimal with more places than money has stays its digits.
    QCOMPARE(firstValue(*driver, QStringLiteral("SELECT 1.23456::numeric")), QVariant(QStringLiteral("1.23456")));
}

void TestOdbcDriver::readsResultsLargerThanOneBlock() {
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    // All three columns follow from i, so a row taken from the wrong place in a block is noticed.
    // Row 6 has six letters and true, row 7 an empty text and false, so lengths keep changing from
    // row to row.
    auto st = driver->prepare(QStringLiteral(
        "SELECT i, repeat('x', i % 7)::varchar(6), i % 2 = 0 FROM generate_series(1, ?) i ORDER BY i"));
    // Bound once, before the loop: the second execute relies on the binding being kept.
    st->bind(0, 1000, ParamType::Integer);
    for (int run = 0; run < 2; ++run) {  // a second execute starts over
        st->execute();
        qint64 expected = 0;
        while (st->fetch()) {
            // Counts the rows and is the expected i at the same time, so a skipped or repeated row
            // fails at once and not only in the total.
            ++expected;
            QCOMPARE(st->value(0), QVariant(expected));
            QCOMPARE(st->value(1).toString().size(), expected % 7);
            QCOMPARE(st->value(2), QVariant(expected % 2 == 0));
        }
        QCOMPARE(expected, 1000);
        // Asking again after the end must go on giving false, not start over or throw.
        QVERIFY(!st->fetch());
    }
}

void TestOdbcDriver::returnsReturnAndOutputValues() {
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    driver->prepare(QStringLiteral("CREATE FUNCTION twice(a integer) RETURNS integer "
                                   "LANGUAGE sql AS 'SELECT a * 2'"))->execute();
    driver->prepare(QStringLiteral(
        "CREATE FUNCTION split_name(full_name varchar, OUT first_name varchar, OUT last_name varchar) "
        "LANGUAGE sql AS $$ SELECT split_part(full_name, ' ', 1), split_part(full_name, ' ', 2) $$"))
        ->execute();

    // The 2 counts the return value together with the one argument, which is why the return value
    // is bound at 0 and the argument at 1.
    auto twice = driver->prepare(driver->dialect().procedureCall(QStringLiteral("twice"), 2, true));
    QCOMPARE(twice->parameterCount(), 2);
    twice->bind(0, {}, ParamType::Integer, ParamDirection::ReturnValue);
    twice->bind(1, 21, ParamType::Integer);
    twice->execute();
    // Reading to the end first makes the next check hold whether the driver fills the value at
    // execute or only with the result.
    while (twice->fetch()) {
    }
    QCOMPARE(twice->parameterValue(0), QVariant(qint64(42)));

    // The two OUT arguments have markers of their own in the call, although PostgreSQL returns
    // them as columns of a result row.
    auto split = driver->prepare(QStringLiteral("{call split_name(?, ?, ?)}"));
    split->bind(0, QStringLiteral("Ada Łovelace"), ParamType::Text);
    split->bind(1, {}, ParamType::Text, ParamDirection::Output);
    split->bind(2, {}, ParamType::Text, ParamDirection::Output);
    split->execute();
    while (split->fetch()) {
    }
    QCOMPARE(split->parameterValue(1), QVariant(QStringLiteral("Ada")));
    QCOMPARE(split->parameterValue(2), QVariant(QStringLiteral("Łovelace")));
    // The input parameter must still hold what was bound; writing the outputs one position too
    // early would overwrite it.
    QCOMPARE(split->parameterValue(0), QVariant(QStringLiteral("Ada Łovelace")));
}

// psqlODBC translates call escapes itself; the driver only looks a name up, and a name the
// server cannot resolve must not make that look-up fail the caller's transaction.
void TestOdbcDriver::callEscapesWithQualifiedNamesPassThrough() {
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    driver->prepare(QStringLiteral("CREATE FUNCTION twice(a integer) RETURNS integer "
                                   "LANGUAGE sql AS 'SELECT a * 2'"))->execute();
    // The transaction is what gives the test its force: after an error PostgreSQL refuses further
    // statements until the rollback, so a failed look-up would show in the next query.
    driver->beginTransaction(sql::TransactionKind::Write);
    // This call is prepared but not executed, as its name points to a database other than the
    // connected one. Its markers must still be counted.
    auto elsewhere = driver->prepare(QStringLiteral("{? = call master.dbo.twice(?)}"));
    QCOMPARE(elsewhere->parameterCount(), 2);
    // Gives 2 only if the transaction is still usable after the look-up above.
    QCOMPARE(firstValue(*driver, QStringLiteral("SELECT 1 + ?"), {1}), QVariant(qint64(2)));

    // The same form of name, now with the connected database and the schema public, so the server
    // can resolve it and the call can run.
    auto here = driver->prepare(QStringLiteral("{? = call %1.public.twice(?)}").arg(db->connectInfo().database));
    here->bind(0, {}, ParamType::Integer, ParamDirection::ReturnValue);
    here->bind(1, 21, ParamType::Integer);
    here->execute();
    while (here->fetch()) {
    }
    QCOMPARE(here->parameterValue(0), QVariant(qint64(42)));
    driver->commit();
}

void TestOdbcDriver::dialectFitsTheServer() {
    PUBS_TEST_POSTGRES(db);
    auto driver = db->openDriver();
    const sql::Dialect& dialect = driver->dialect();
    QCOMPARE(dialect.engine(), sql::Engine::PostgreSQL);
    // Both columns of the compound key are expected, in this order.
    QCOMPARE(dialect.primaryKey(*driver, QStringLiteral("titleauthor")),
             QStringList({QStringLiteral("au_id"), QStringLiteral("title_id")}));
    // The capital letter is deliberate input: the table is found under its lower-case name. An
    // unknown table gives an empty list, not an error.
    QCOMPARE(dialect.primaryKey(*driver, QStringLiteral("Accounts")), QStringList({QStringLiteral("accountid")}));
    QCOMPARE(dialect.primaryKey(*driver, QStringLiteral("no_such_table")), QStringList());

    // PostgreSQL takes quoted names by exact case, so this finds the table only if quoteIdentifier
    // has made "Authors" lower case. The condition has one marker, which firstValue fills.
    const QString byAddress = QStringLiteral("SELECT au_id FROM %1 WHERE %2")
                                  .arg(dialect.quoteIdentifier(QStringLiteral("Authors")),
                                       dialect.nullSafeEquals(dialect.quoteIdentifier(QStringLiteral("address"))));
    // With a plain equals sign a NULL would match no row and firstValue would return "<no row>".
    // The null-safe form finds the author without an address, and the next check shows that it
    // still compares ordinary values.
    QCOMPARE(firstValue(*driver, byAddress, {QVariant()}), QVariant(QStringLiteral("189-21-9052")));
    QCOMPARE(firstValue(*driver, byAddress, {QStringLiteral("14 Larkspur Lane")}),
             QVariant(QStringLiteral("102-45-7731")));

    // The lock clause holds the row against a second connection until the transaction ends.
    driver->beginTransaction(sql::TransactionKind::Write);
    // The statement is gone once firstValue returns, but the row lock belongs to the transaction
    // and stays until the commit.
    firstValue(*driver, QStringLiteral("SELECT balance FROM accounts WHERE accountid = ? ") + dialect.rowLockClause(), {1});
    auto other = db->openDriver();
    // NOWAIT makes the server answer 55P03 at once. Without it the second connection would wait
    // for a commit that comes later in this same thread, and the test would hang.
    const QString tryLock = QStringLiteral("SELECT balance FROM accounts WHERE accountid = ? FOR UPDATE NOWAIT");
    QCOMPARE(failureOf([&] { firstValue(*other, tryLock, {1}); }).first().sqlState, QStringLiteral("55P03"));
    driver->commit();
    // The same statement succeeds after the commit, so it was the lock and nothing else that
    // stopped it before.
    QCOMPARE(firstValue(*other, tryLock, {1}), QVariant::fromValue(sql::Currency::fromWhole(1250)));
}

// The server ends the connection between two statements of a transaction: the next call
// fails with a message, and nothing of the transaction is kept.
void TestOdbcDriver::droppedConnectionFailsCleanly() {
    PUBS_TEST_POSTGRES(db);
    auto victim = db->openDriver();
    victim->beginTransaction(sql::TransactionKind::Write);
    victim->prepare(QStringLiteral("INSERT INTO authors (au_id, au_lname, au_fname, contract) "
                                   "VALUES ('997-00-0001', 'Half', 'Written', TRUE)"))->execute();
    // Must be asked on the victim's own connection, since the function names the server process
    // behind the caller.
    const QVariant pid = firstValue(*victim, QStringLiteral("SELECT pg_backend_pid()"));
    auto other = db->openDriver();
    // True means that the signal was sent. A second connection sends it, so that this answer does
    // not depend on the connection being ended.
    QCOMPARE(firstValue(*other, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}), QVariant(true));

    const auto error = failureOf([&] {
        victim->prepare(QStringLiteral("UPDATE authors SET city = 'X' WHERE au_id = '997-00-0001'"))->execute();
    });
    QCOMPARE(error.origin(), sql::Error::Origin::Provider);
    QCOMPARE(error.first().number, kFail);
    // First what happened in plain words, then the server's word.
    QCOMPARE(error.first().description, QStringLiteral("The connection to the server was lost."));
    // Needs two records at least, as the plain sentence alone would lose the server's own reason.
    QVERIFY2(error.records().size() >= 2, qPrintable(error.text()));
    // The rollback cannot reach the server any more; it reports that, and the driver is out of
    // its transaction either way.
    failureOf([&] { victim->rollback(); });
    QVERIFY(!victim->inTransaction());
    // Read through the other connection, since the victim's is gone. Zero rows show that the
    // server threw away the uncommitted insert.
    QCOMPARE(firstValue(*other, QStringLiteral("SELECT count(*) FROM authors WHERE au_id = '997-00-0001'")),
             QVariant(qint64(0)));
}

void TestOdbcDriver::connectsToADataSourceByName() {
    PUBS_TEST_POSTGRES(db);
    const sql::ConnectInfo info = db->connectInfo();
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("odbc.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[pubs]\nDriver = PostgreSQL Unicode\nServername = %1\nDatabase = %2\n")
                  .arg(info.location, info.database).toUtf8());
    // Closing writes the buffered text to the file, which has to be complete before the ODBC
    // library reads it.
    ini.close();
    // Points ODBC at this file for the rest of the test, including both failing connections below.
    const testing::ScopedEnvironmentVariable odbcIni("ODBCINI", QFile::encodeName(ini.fileName()));

    auto driver = sql::OdbcDriver::connectDataSource(QStringLiteral("pubs"), info.user, info.password);
    QCOMPARE(driver->dialect().engine(), sql::Engine::PostgreSQL);
    QCOMPARE(driver->source(), QStringLiteral("PostgreSQL ODBC driver"));
    // Read as a Boolean: the suite's options reached psqlODBC, not only the data source's.
    QCOMPARE(firstValue(*driver, QStringLiteral("SELECT contract FROM authors WHERE au_id = '145-33-8820'")),
             QVariant(false));

    // Only [pubs] is in the file so far. No login is passed, as the name is expected to fail
    // before one matters.
    const auto missing = failureOf([] { sql::OdbcDriver::connectDataSource(QStringLiteral("no_such_source")); });
    QVERIFY2(missing.first().description.contains(
                 "The ODBC data source 'no_such_source' is not defined in odbc.ini"),
             qPrintable(missing.text()));

    // A data source that names a database the server lacks is not a server out of reach.
    QVERIFY(ini.open(QIODevice::Append));
    // Appended, so [pubs] stays. The new entry has the same server and login and differs in its
    // database, which pins the failure to that.
    ini.write(QStringLiteral("[nopubs]\nDriver = PostgreSQL Unicode\nServername = %1\nDatabase = nopubs\n")
                  .arg(info.location).toUtf8());
    ini.close();
    const auto noDatabase = failureOf(
        [&] { sql::OdbcDriver::connectDataSource(QStringLiteral("nopubs"), info.user, info.password); });
    QVERIFY2(noDatabase.first().description.startsWith(
                 "The ODBC data source 'nopubs' names the database 'nopubs', which its server does not "
                 "have: correct Database in its entry of odbc.ini"),
             qPrintable(noDatabase.text()));
    verifyNoSecretIn(noDatabase, info.password);
}

// Each row combines a way to connect with the place where logging is switched on. Empty changes
// mean the machine's own registration, and logged is true where Debug is set in a driver section.
void TestOdbcDriver::passwordStaysOutOfTheDriversLogs_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("sourceDriver");  // how the data source names its driver
    QTest::addColumn<QList<testing::DriverRegistration::Section>>("changes");  // to the machine's
    QTest::addColumn<QString>("sourceLogs");  // in the data source's own section
    QTest::addColumn<bool>("logged");         // whether a debug log must have been written
    const QStringList on{QStringLiteral("Debug=1"), QStringLiteral("CommLog=1")};
    const QList<testing::DriverRegistration::Section> driverLogs{{QStringLiteral("PostgreSQL Unicode"), on}};
    const QString name = QStringLiteral("PostgreSQL Unicode");
    // Rows are built before the test can skip, so this must also work where psqlODBC is not
    // registered; the text then merely stands in for the path.
    const QString path = sql::driverLibraryFile(name).value_or(QStringLiteral("<psqlODBC not registered>"));
    const QString other = QStringLiteral("Pubs Test PostgreSQL");
    // A second section name for the same library file, without any log settings of its own.
    const QList<testing::DriverRegistration::Section> otherSection{{other, {QStringLiteral("Driver=") + path}}};
    QTest::newRow("server, Debian's registration") << "server" << "" << QList<testing::DriverRegistration::Section>()
                                                   << "" << false;
    QTest::newRow("server, driver's logs") << "server" << "" << driverLogs << "" << true;
    QTest::newRow("data source, Debian's registration") << "data source" << name
                                                        << QList<testing::DriverRegistration::Section>() << ""
                                                        << false;
    QTest::newRow("data source, driver's logs") << "data source" << name << driverLogs << "" << true;
    QTest::newRow("data source naming the library, driver's logs") << "data source" << path << driverLogs << ""
                                                                   << true;
    // The data source names a section without log settings, while Debug stands under "PostgreSQL
    // Unicode"; a debug log is expected all the same.
    QTest::newRow("data source naming another section, driver's logs")
        << "data source" << other << driverLogs + otherSection << "" << true;
    QTest::newRow("data source naming another section with logs")
        << "data source" << other
        << driverLogs + QList<testing::DriverRegistration::Section>{{other, on + otherSection.front().settings}}
        << "" << true;
    // The two settings become two lines of the data source's section. No debug log is demanded
    // here, but logs that do appear are still searched.
    QTest::newRow("data source's own logs") << "data source" << name << QList<testing::DriverRegistration::Section>()
                                            << on.join(u'\n') << false;
}

// psqlODBC writes its logs into /tmp, readable by every user: the debug log, switched on in
// the driver's section of odbcinst.ini, takes every connection text it is given; the logs
// a data source switches on for its connections take libpq's connection parameters and every
// statement. With the machine's registration (Debian switches CommLog on) and each log on,
// the connection is made and no log holds its password.
void TestOdbcDriver::passwordStaysOutOfTheDriversLogs() {
    QFETCH(QString, how);
    QFETCH(QString, sourceDriver);
    QFETCH(QList<testing::DriverRegistration::Section>, changes);
    QFETCH(QString, sourceLogs);
    QFETCH(bool, logged);
    PUBS_TEST_POSTGRES(db);
    // The random part, which any escaping leaves as it is, shows the password wherever it went.
    const QString mark = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Semicolon, equals sign, braces, space and backslash can each upset a connection text, and
    // the first word adds a non-ASCII letter. The mark is twelve hexadecimal digits, so a search
    // for it still works where the rest was escaped.
    const QString secret = QStringLiteral("Sæ;t}r=e {t:\\") + mark;
    const auto login = testing::TestLogin::create(*db, secret);
    const sql::ConnectInfo info = login->connectInfo();
    QFile odbcini(qEnvironmentVariable("ODBCINI"));
    QVERIFY(odbcini.open(QIODevice::WriteOnly));
    // All four values go into one arg call, which fills the places in a single pass; a percent
    // sign inside a value is not taken for a place.
    odbcini.write(QStringLiteral("[pubs]\nDriver=%1\nServername=%2\nDatabase=%3\n%4\n")
                      .arg(sourceDriver, info.location, info.database, sourceLogs).toUtf8());
    odbcini.close();
    // Has to live until the child has finished, since the child reads the driver's registration
    // from its folder.
    const testing::DriverRegistration registration(changes);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (changes.isEmpty())
        environment.remove(QStringLiteral("ODBCSYSINI"));  // the machine's, as installed
    else
        environment.insert(QStringLiteral("ODBCSYSINI"), registration.folder());
    // Sends the child into connectChild. Without it the same program would run the tests again and
    // start children of its own.
    environment.insert(QString::fromLatin1(kConnectChild), how);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Error output is merged in, so a stray warning also makes the output differ from "connected".
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    // Taken while the child runs, because QProcess gives 0 once it has finished. The logs are
    // found by this number.
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    const QStringList logs = testing::psqlOdbcLogsOf(pid);
    QStringList holding;
    // Searches and deletes the logs before the checks below: a failing QVERIFY returns from the
    // function and would leave the files lying in /tmp.
    for (const QString& path : logs) {
        QFile log(path);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(mark.toUtf8()))
            holding.append(path);
        QFile::remove(path);
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && output == "connected", output.constData());
    QVERIFY2(holding.isEmpty(), qPrintable(QStringLiteral("the password is in ") + holding.join(QStringLiteral(", "))));
    // Guards against an empty success: if logging had not taken effect, there would be no file to
    // hold the password and the check above would prove nothing.
    if (logged)
        QVERIFY2(std::any_of(logs.begin(), logs.end(), [](const QString& log) { return log.contains(QLatin1String("mylog_")); }),
                 qPrintable(logs.join(u' ')));
}

// Takes one database with the sample rows and one with the schema only, changes the first, then
// takes a third to see that the change stayed where it was made.
void TestOdbcDriver::testDatabasesAreFreshAndSeparate() {
    PUBS_TEST_POSTGRES(sample);
    PUBS_TEST_DATABASE_WITH(empty, sql::embedded::Contents::Schema);
    auto sampleDriver = sample->openDriver();
    auto emptyDriver = empty->openDriver();
    QCOMPARE(firstValue(*emptyDriver, QStringLiteral("SELECT count(*) FROM authors")), QVariant(qint64(0)));
    QCOMPARE(firstValue(*emptyDriver, QStringLiteral("SELECT count(*) FROM states")), QVariant(qint64(0)));
    sampleDriver->prepare(QStringLiteral("DELETE FROM titleauthor"))->execute();
    QCOMPARE(firstValue(*sampleDriver, QStringLiteral("SELECT count(*) FROM titleauthor")), QVariant(qint64(0)));
    QCOMPARE(firstValue(*sampleDriver, QStringLiteral("SELECT count(*) FROM authors")), QVariant(qint64(26)));
    // Taken after the delete on purpose: its 26 rows show that a new database does not inherit
    // what an earlier one lost.
    PUBS_TEST_DATABASE(fresh);
    QCOMPARE(firstValue(*fresh->openDriver(), QStringLiteral("SELECT count(*) FROM titleauthor")), QVariant(qint64(26)));
}

// The child is split off before Qt Test sees anything, so it prints only its one result. The
// application object is needed in the parent, where the password test asks it for the path of this
// program.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(kConnectChild))
        return connectChild();
    QCoreApplication app(argc, argv);
    TestOdbcDriver test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_odbc_driver.moc"
