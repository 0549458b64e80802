/*
 * Checks two rewrites in which the engines differ: adding a row lock to a SELECT, and choosing the
 * procedure that a call reaches. The dialect is picked by the name of the database system, and its
 * answer is compared as text. No connection is opened.
 */
#include "platform/sql/call_text.h"
#include "platform/sql/odbc/odbc_dialect.h"

#include <QtTest>

#include <memory>

using namespace pubs::sql;

// Where each engine wants the lock of a pessimistic read, and which procedure a call reaches.
class TestDialect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockingSelect_data();
    void lockingSelect();
    void callInConnectedDatabase_data();
    void callInConnectedDatabase();
};

void TestDialect::lockingSelect_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("locked");
    // SQLite's text is expected back unchanged, semicolon included.
    QTest::newRow("SQLite") << "SQLite" << "SELECT * FROM Accounts WHERE AccountId = ?;";
    // The clause goes at the very end, so the closing semicolon has to give way to it.
    QTest::newRow("PostgreSQL") << "PostgreSQL" << "SELECT * FROM Accounts WHERE AccountId = ? FOR UPDATE";
    // The lock is a table hint here, so it belongs directly behind the table's name and before the
    // WHERE.
    QTest::newRow("SQL Server") << "Microsoft SQL Server"
                                << "SELECT * FROM Accounts WITH (UPDLOCK, ROWLOCK) WHERE AccountId = ?;";
}

void TestDialect::lockingSelect() {
    QFETCH(QString, dbms);
    QFETCH(QString, locked);
    const std::unique_ptr<Dialect> dialect = dialectForDbms(dbms, QStringLiteral("test"));
    const QString select = QStringLiteral("SELECT * FROM Accounts WHERE AccountId = ?;");
    // The position passed is that of the space before WHERE, the end of the table's name, where a
    // hint can be inserted.
    QCOMPARE(dialect->lockingSelect(select, select.indexOf(QLatin1String(" WHERE"))), locked);
}

// A system procedure named in SQL Server's database master is, on the other engines, the
// procedure of the connected database; other names stay as they are.
void TestDialect::callInConnectedDatabase_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("reached");
    // The uneven spaces also show that the result is written afresh from the parsed call and not
    // cut out of this text.
    const QString latchword = QStringLiteral("{? = call master.dbo.sp_password (?,?) }");
    QTest::newRow("SQLite, master") << "SQLite" << latchword << "{? = call sp_password(?, ?)}";
    QTest::newRow("PostgreSQL, master") << "PostgreSQL" << latchword << "{? = call sp_password(?, ?)}";
    QTest::newRow("SQL Server, master") << "Microsoft SQL Server" << latchword
                                        << "{? = call master.dbo.sp_password(?, ?)}";
    // The database name matches in any case and with quotes; the procedure's own quotes are kept.
    QTest::newRow("master quoted, in capitals") << "PostgreSQL" << R"({call "MASTER".sys."sp_who"})"
                                                << R"({call "sp_who"()})";
    QTest::newRow("another database") << "PostgreSQL" << "{call pubs.dbo.spStates}"
                                      << "{call pubs.dbo.spStates()}";
    QTest::newRow("a schema") << "SQLite" << "{call dbo.spStates}" << "{call dbo.spStates()}";
    // A single part is the procedure itself, so it must not be dropped as a database name.
    QTest::newRow("a procedure named master") << "SQLite" << "{call master}" << "{call master()}";
}

void TestDialect::callInConnectedDatabase() {
    QFETCH(QString, dbms);
    QFETCH(QString, call);
    QFETCH(QString, reached);
    const std::unique_ptr<Dialect> dialect = dialectForDbms(dbms, QStringLiteral("test"));
    // The text is parsed, adapted by the dialect and written back, so `reached` has callEscape's
    // form, with "()" even where the call had no parentheses.
    QCOMPARE(callEscape(dialect->callInConnectedDatabase(*parseCallText(call, QStringLiteral("test")))), reached);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
