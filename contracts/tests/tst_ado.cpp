/*
 * Drives connections, commands and recordsets against a real sample database and checks what a
 * program would see: rows, nulls, affected counts, errors and states. Each test takes a database
 * from the macro, opens a connection on it and compares with fixed facts of the sample data, such
 * as its 26 authors, so a change to that data changes the expected numbers here. The last test
 * instead connects through the configured settings, ends the server session at a chosen moment and
 * follows the connection through the failure to its next call.
 */
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "contracts/settings.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::ado;

using LossPoint = testing::ConnectionLoss::Point;

// Both enums are column types in the data table of lostConnection(), and QtTest carries column
// values as metatypes.
Q_DECLARE_METATYPE(pubs::settings::AfterLostConnection)
Q_DECLARE_METATYPE(LossPoint)

// The object model against real databases, on every engine.
class TestAdo : public QObject {
    Q_OBJECT

private:
    // All that is needed to connect is in the text built from the database's connect info, so the
    // user and password arguments stay empty.
    static Connection open(const testing::TestDatabase& db) {
        Connection cn;
        cn.Open(connection_text::build(db.connectInfo()), {}, {});
        return cn;
    }
    // `where` is pasted into the statement as it stands, so pass a complete condition made of
    // literals; "1 = 1" counts the whole table.
    static int count(Connection& cn, const QString& where) {
        Recordset rs = cn.Execute(QStringLiteral("select count(*) from authors where ") + where);
        return rs.Fields(0).Value().toInt();
    }

private Q_SLOTS:
    void forwardOnlyTableReadsEveryRowWithNulls();
    void emptyTableIsAtEofAtOnce();
    void executeOptions_data();
    void executeOptions();
    void tableSourceIsAPlainName_data();
    void tableSourceIsAPlainName();
    void commandParametersAreBoundNeverPasted_data();
    void commandParametersAreBoundNeverPasted();
    void providerErrorsFillTheErrorsCollection();
    void ownFailuresLeaveTheErrorsCollectionEmpty();
    void closingTheConnectionClosesItsRecordsets();
    void rollbackUndoesAndCommitKeeps();
    void clientCursorKeepsRowsAfterTheStatement();
    void lostConnection_data();
    void lostConnection();
};

void TestAdo::forwardOnlyTableReadsEveryRowWithNulls() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs;
    rs.Open(QStringLiteral("authors"), cn, adOpenForwardOnly, adLockReadOnly, adCmdUnspecified);
    QSet<QString> ids;
    bool sawNullAddress = false;
    while (!rs.Eof()) {
        // A set, so that a row delivered twice cannot stand in for one left out: the 26 below are
        // distinct ids.
        ids.insert(rs.Fields(QStringLiteral("au_id")).Value().toString());
        if (rs.Fields(QStringLiteral("au_id")).Value() == QStringLiteral("189-21-9052")) {
            // A database NULL arrives as an invalid QVariant, not as an empty string.
            QVERIFY(!rs.Fields(QStringLiteral("address")).Value().isValid());
            // The other tests ask for "city": field names are found whatever their case.
            QCOMPARE(rs.Fields(QStringLiteral("City")).Value().toString(), QStringLiteral("Gary"));
            QCOMPARE(rs.Fields(QStringLiteral("contract")).Value(), QVariant(false));
            sawNullAddress = true;
        }
        rs.MoveNext();
    }
    QCOMPARE(ids.size(), 26);
    // Without this flag the checks on the one author would pass unrun if that row did not come.
    QVERIFY(sawNullAddress);
    rs.Close();
    QCOMPARE(rs.State(), adStateClosed);
    cn.Close();
}

void TestAdo::emptyTableIsAtEofAtOnce() {
    // Only the tables are made, with no rows in them. The recordset must still know its nine
    // columns, since they come from the result's description and not from a first row.
    PUBS_TEST_DATABASE_WITH(db, sql::embedded::Contents::Schema);
    Connection cn = open(*db);
    Recordset rs;
    rs.Open(QStringLiteral("authors"), cn);
    QVERIFY(rs.Eof());
    QCOMPARE(rs.FieldCount(), 9);
}

void TestAdo::executeOptions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("rows");
    // With adCmdUnspecified the text itself decides: a lone name such as States reads the whole
    // table, while the select further down runs as a statement.
    QTest::newRow("unspecified table name") << QStringLiteral("States") << int(adCmdUnspecified) << 51;
    QTest::newRow("table") << QStringLiteral("publishers") << int(adCmdTable) << 7;
    QTest::newRow("text") << QStringLiteral("select distinct royaltyper from titleauthor")
                          << int(adCmdText) << 7;
    QTest::newRow("unspecified statement")
        << QStringLiteral("select au_id from authors where state = 'UT'") << int(adCmdUnspecified) << 2;
}

void TestAdo::executeOptions() {
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(int, rows);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = cn.Execute(text, nullptr, options);
    int seen = 0;
    for (; !rs.Eof(); rs.MoveNext())
        ++seen;
    QCOMPARE(seen, rows);

    // Starts at -1, so that a count left unset cannot pass for a result. Setting city to itself
    // changes no data but still counts the matched rows, the same two Utah authors that the last
    // data row selects.
    long affected = -1;
    Recordset none = cn.Execute(QStringLiteral("update authors set city = city where state = 'UT'"),
                                &affected, adCmdText);
    QCOMPARE(affected, 2L);
    // An update yields no rows, so the recordset that comes back is closed, not open at its end.
    QCOMPARE(none.State(), adStateClosed);
}

void TestAdo::tableSourceIsAPlainName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("plain");
    QTest::newRow("name") << QStringLiteral("authors") << true;
    // Plain in form though no such schema exists: the name check lets it through and the engine
    // refuses it in its own words.
    QTest::newRow("schema and name") << QStringLiteral("nosuchschema.authors") << true;
    QTest::newRow("a statement after it") << QStringLiteral("authors; delete from authors") << false;
    QTest::newRow("two words") << QStringLiteral("authors a") << false;
    QTest::newRow("three parts") << QStringLiteral("main.main.authors") << false;
    QTest::newRow("a digit first") << QStringLiteral("1authors") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("a letter beyond ASCII") << QStringLiteral("authorś") << false;
}

void TestAdo::tableSourceIsAPlainName() {
    QFETCH(QString, source);
    QFETCH(bool, plain);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    const QString refusal = QStringLiteral("'%1' is not a table or procedure name.").arg(source);
    Recordset rs;
    try {
        rs.Open(source, cn, adOpenForwardOnly, adLockReadOnly, adCmdTable);
        // Reached only when Open did not throw, which is allowed for a plain name alone.
        QVERIFY2(plain, "opened");
    } catch (const sql::Error& error) {
        // A plain name goes to the engine, which may not know it.
        QCOMPARE(error.text() == refusal, !plain);
    }
    // Had the text "authors; delete from authors" been run as SQL, the authors would be gone; all
    // 26 must still be there.
    QCOMPARE(cn.Execute(QStringLiteral("select count(*) from authors"), nullptr, adCmdText).Fields(0).Value().toInt(), 26);
}

// Each name would break or change the statement if it were pasted in: the apostrophe would end the
// literal early, and the question marks would pass for two more placeholders.
void TestAdo::commandParametersAreBoundNeverPasted_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << QStringLiteral("O'Neil");
    QTest::newRow("quotes and semicolon") << QStringLiteral("\"x\"; drop table authors; --");
    QTest::newRow("question mark") << QStringLiteral("Who? Me?");
    QTest::newRow("non-ascii") << QStringLiteral("Þórsdóttir");
}

void TestAdo::commandParametersAreBoundNeverPasted() {
    QFETCH(QString, name);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command insert;
    insert.SetActiveConnection(cn);
    insert.SetCommandText(QStringLiteral(
        "insert into authors (au_id, au_lname, au_fname, phone, contract) values (?, ?, ?, ?, ?)"));
    // The parameters carry no names, so they fill the question marks in the order they are
    // appended; keep this order in step with the column list.
    insert.Parameters().Append(insert.CreateParameter({}, adVarChar, adParamInput, 11, QStringLiteral("900-00-0001")));
    insert.Parameters().Append(insert.CreateParameter({}, adVarChar, adParamInput, 40, name));
    insert.Parameters().Append(insert.CreateParameter({}, adVarChar, adParamInput, 20, QStringLiteral("A")));
    insert.Parameters().Append(insert.CreateParameter({}, adVarChar, adParamInput, 12, QStringLiteral("1")));
    // Bound as the integer 1, yet read back below as true: the column's type decides what a
    // program gets.
    insert.Parameters().Append(insert.CreateParameter({}, adInteger, adParamInput, 0, 1));
    long affected = 0;
    insert.Execute(&affected);
    QCOMPARE(affected, 1L);

    Command select;
    select.SetActiveConnection(cn);
    select.SetCommandText(QStringLiteral("select au_id, contract from authors where au_lname = ?"));
    // Finding the row by the same bound value shows that the name was stored unchanged.
    select.Parameters().Append(select.CreateParameter({}, adVarChar, adParamInput, 40, name));
    Recordset rs;
    rs.Open(select);
    QVERIFY(!rs.Eof());
    QCOMPARE(rs.Fields(QStringLiteral("au_id")).Value().toString(), QStringLiteral("900-00-0001"));
    QCOMPARE(rs.Fields(QStringLiteral("contract")).Value(), QVariant(true));
    rs.MoveNext();
    QVERIFY(rs.Eof());
    // The 26 sample authors and the new one. Every data row inserts the same id and expects 27, so
    // each needs a database of its own.
    QCOMPARE(count(cn, QStringLiteral("1 = 1")), 27);
}

void TestAdo::providerErrorsFillTheErrorsCollection() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command remove;
    remove.SetActiveConnection(cn);
    remove.SetCommandText(QStringLiteral("delete from authors where au_id = ?"));
    // This author still has rows in titleauthor, which refer to it, so the engine refuses the
    // delete as an integrity violation.
    remove.Parameters().Append(remove.CreateParameter({}, adVarChar, adParamInput, 11, QStringLiteral("102-45-7731")));
    QVERIFY_THROWS_EXCEPTION(sql::Error, remove.Execute());
    QVERIFY(cn.Errors().Count() >= 1);
    const ado::Error& error = cn.Errors().Item(0);
    QCOMPARE(error.Number(), sql::status::kIntegrityViolation);
    QVERIFY(!error.Description().isEmpty());
    QVERIFY(!error.Source().isEmpty());
    QCOMPARE(count(cn, QStringLiteral("au_id = '102-45-7731'")), 1);
}

// The Errors collection is for what the provider reports. A mistake the layer finds itself, such
// as reading a field with no current row, is thrown with origin Layer and leaves the collection
// empty.
void TestAdo::ownFailuresLeaveTheErrorsCollectionEmpty() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = cn.Execute(QStringLiteral("select au_id from authors where au_id = 'none'"));
    QVERIFY(rs.Eof());
    try {
        rs.Fields(QStringLiteral("au_id")).Value();
        QFAIL("a field was read at EOF");
    } catch (const sql::Error& error) {
        QCOMPARE(error.first().number, sql::status::kNoCurrentRecord);
        QCOMPARE(error.origin(), sql::Error::Origin::Layer);
    }
    QCOMPARE(cn.Errors().Count(), 0);
    // Looking up an unknown column throws by itself, without its value being read.
    QVERIFY_THROWS_EXCEPTION(sql::Error, rs.Fields(QStringLiteral("no_such_column")));
}

void TestAdo::closingTheConnectionClosesItsRecordsets() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs;
    rs.Open(QStringLiteral("authors"), cn);
    cn.Close();
    QCOMPARE(cn.State(), adStateClosed);
    QCOMPARE(rs.State(), adStateClosed);
    // Eof() on a closed recordset throws instead of answering true, so a reading loop does not
    // mistake a closed connection for the end of the rows.
    QVERIFY_THROWS_EXCEPTION(sql::Error, rs.Eof());
}

// The author has two titleauthor rows: after the rollback both are back, after the commit none is
// left. The second BeginTrans also shows that the rollback ended the first transaction and left
// the connection usable.
void TestAdo::rollbackUndoesAndCommitKeeps() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    cn.BeginTrans();
    cn.Execute(QStringLiteral("delete from titleauthor where au_id = '102-45-7731'"));
    cn.RollbackTrans();
    Recordset kept = cn.Execute(QStringLiteral("select count(*) from titleauthor where au_id = '102-45-7731'"));
    QCOMPARE(kept.Fields(0).Value().toInt(), 2);
    cn.BeginTrans();
    cn.Execute(QStringLiteral("delete from titleauthor where au_id = '102-45-7731'"));
    cn.CommitTrans();
    Recordset gone = cn.Execute(QStringLiteral("select count(*) from titleauthor where au_id = '102-45-7731'"));
    QCOMPARE(gone.Fields(0).Value().toInt(), 0);
}

void TestAdo::clientCursorKeepsRowsAfterTheStatement() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs;
    // The cursor location applies to what is opened afterwards, so it must be set before Open.
    rs.SetCursorLocation(adUseClient);
    rs.Open(QStringLiteral("select * from authors where state = 'CA'"), cn, adOpenForwardOnly,
            adLockReadOnly, adCmdText);
    // The rows are the recordset's own: a change behind its back does not reach them.
    cn.Execute(QStringLiteral("update authors set city = 'Elsewhere' where state = 'CA'"));
    int rows = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++rows)
        QVERIFY(rs.Fields(QStringLiteral("city")).Value() != QStringLiteral("Elsewhere"));
    // The loop's check would pass on an empty recordset too, so the number of rows is checked as
    // well.
    QCOMPARE(rows, 11);
}

void TestAdo::lostConnection_data() {
    QTest::addColumn<settings::AfterLostConnection>("afterLost");
    // Between two calls the next call meets the loss; while the server runs the insert, or as
    // the commit is about to go, that call does.
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<bool>("rollBack");  // the program rolls its transaction back first
    const auto anew = settings::AfterLostConnection::ConnectsAnew;
    QTest::newRow("stays lost") << settings::AfterLostConnection::StaysLost << LossPoint::BetweenCommands << false << false;
    QTest::newRow("connects anew") << anew << LossPoint::BetweenCommands << false << false;
    QTest::newRow("connects anew, in a transaction") << anew << LossPoint::BetweenCommands << true << false;
    QTest::newRow("connects anew, in a transaction rolled back") << anew << LossPoint::BetweenCommands << true << true;
    QTest::newRow("connects anew, lost while the server inserts") << anew << LossPoint::WhileServerRuns << false << false;
    QTest::newRow("connects anew, lost while the server inserts in a transaction")
        << anew << LossPoint::WhileServerRuns << true << false;
    // The rollback here follows a commit that already failed, as a program's error handler would
    // do it; it must not throw.
    QTest::newRow("connects anew, lost at the commit") << anew << LossPoint::InCommand << true << true;
}

// The server ends the session. The call that meets it says what to do; a connection that
// connects anew does at its next call, on the same database. A transaction under way is
// never carried over to the new session: the server rolled it back, and the call that would
// go on with it is not run but says so, once. A commit that met the loss may or may not have
// reached the server, and says so.
void TestAdo::lostConnection() {
    QFETCH(settings::AfterLostConnection, afterLost);
    QFETCH(LossPoint, point);
    QFETCH(bool, inTransaction);
    QFETCH(bool, rollBack);
    if (testing::currentEngine() != testing::TestEngine::PostgreSQL)
        QSKIP("the embedded database has no server to lose (the .postgresql variant)");
    PUBS_TEST_DATABASE(db);
    testing::ConnectionLoss loss(*db, point);
    Connection cn;
    // Not open() from above: connecting anew is set up by openConfiguredConnection(), so a plain
    // Open would not show it.
    settings::openConfiguredConnection(cn, afterLost);
    // The process id of the server's backend tells sessions apart: a different id later proves a
    // new connection.
    const auto session = [&cn] { return cn.Execute(QStringLiteral("select pg_backend_pid()")).Fields(0).Value(); };
    const QString insert = QStringLiteral(
        "insert into authors (au_id, au_lname, au_fname, contract) values ('%1', 'Lost', 'Link', FALSE)");
    const QVariant before = session();
    // Hands back what the call threw. A call that succeeds gives a made-up "<no failure>" error
    // instead, so the text comparisons below fail and show what happened.
    const auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const sql::Error& error) {
            return error;
        }
        return sql::Error::layer(0, QStringLiteral("<no failure>"), {});
    };
    const bool atCommit = point == LossPoint::InCommand;
    // The row that must not survive: where it is inserted, the loss comes before it is committed.
    const auto insertFirst = [&] { cn.Execute(insert.arg(QLatin1String("997-00-0001"))); };
    if (inTransaction)
        cn.BeginTrans();
    sql::Error lost = sql::Error::layer(0, QStringLiteral("<no failure>"), {});
    if (point == LossPoint::WhileServerRuns) {
        // Both the pause on the table and the watch for the statement must be in place before the
        // insert is sent. The pattern follows the start of `insert` above, so change the two
        // together.
        loss.sleepOnServer(QStringLiteral("authors"));
        loss.endSession(QRegularExpression(QStringLiteral("^insert into authors")));
        lost = failure(insertFirst);
    } else if (atCommit) {
        // The insert goes through before the watch is set, so the commit is the call that meets
        // the loss.
        insertFirst();
        loss.endSession(QRegularExpression(QStringLiteral("^COMMIT$")));
        lost = failure([&] { cn.CommitTrans(); });
    } else {
        if (inTransaction)
            insertFirst();
        // With no pattern the session ends between two calls, and the harmless count after it is
        // the first to notice.
        loss.endSession();
        lost = failure([&] { cn.Execute(QStringLiteral("select count(*) from authors")); });
    }
    // Exactly one session was ended, so the failure just caught comes from this loss.
    QCOMPARE(loss.ended(), 1);
    // The first record is the layer's advice to the user, and the connection's Errors collection
    // begins with the same text.
    const QString advice = lost.first().description;
    QCOMPARE(cn.Errors().Item(0).Description(), advice);
    QVERIFY2(lost.records().size() >= 2, qPrintable(lost.text()));  // and the server's own words
    if (afterLost == settings::AfterLostConnection::StaysLost) {
        QCOMPARE(advice, QStringLiteral("The connection to the server was lost."));
        // A second call must fail with the same words; the checks after this branch concern a new
        // session, which this mode does not get.
        QCOMPARE(failure([&] { session(); }).first().description, advice);
        return;
    }
    QVERIFY2(advice.contains(QLatin1String("The next try connects anew")), qPrintable(advice));
    // The advice speaks of a rollback only when the transaction's fate is known. Lost between
    // calls in a transaction, that is true and not at the commit, so true; lost at the commit it
    // is false, and the next check expects "cannot be told" instead.
    QCOMPARE(advice.contains(QLatin1String("rolls back")), inTransaction && !atCommit);
    QCOMPARE(advice.contains(QLatin1String("cannot be told")), atCommit);

    if (rollBack)
        cn.RollbackTrans();
    const QString goOn = insert.arg(QLatin1String("997-00-0002"));
    // Only a transaction the program still believes open blocks the next statement. After its own
    // rollback, or a failed commit, it knows the transaction is over and the insert may run.
    const bool refused = inTransaction && !rollBack && !atCommit;
    if (refused) {
        const sql::Error notRun = failure([&] { cn.Execute(goOn); });
        QVERIFY2(notRun.first().description.contains(QLatin1String("begin the transaction anew")),
                 qPrintable(notRun.text()));
        // The refusal is the layer's own and nothing reached the server, so the collection is
        // empty again. The commit must throw too, because no transaction is left to commit.
        QCOMPARE(cn.Errors().Count(), 0);
        QVERIFY_THROWS_EXCEPTION(sql::Error, cn.CommitTrans());
    } else {
        cn.Execute(goOn);
    }
    // In the refused case this also shows that the refusal comes once: the next statement runs on
    // a new session.
    QVERIFY(session() != before);
    // Even at the commit the row is absent, because the session ended before the commit took
    // effect; the advice stays cautious since the client cannot know that.
    QCOMPARE(count(cn, QStringLiteral("au_id = '997-00-0001'")), 0);
    QCOMPARE(count(cn, QStringLiteral("au_id = '997-00-0002'")), refused ? 0 : 1);
}

// Runs without a GUI application, so no display is needed. The class is declared in a source file,
// so its moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestAdo)
#include "tst_ado.moc"
