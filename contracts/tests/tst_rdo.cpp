#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_engine.h"
#include "contracts/rdo/rdo_query.h"
#include "contracts/rdo/rdo_resultset.h"
#include "contracts/settings.h"
#include "platform/sql/testing/connection_loss.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/test_login.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::rdo;

using LossPoint = testing::ConnectionLoss::Point;
Q_DECLARE_METATYPE(LossPoint)

namespace {

// Tests append a WHERE clause to this text, so it has to end right after the table name. pub_id
// stays the first column because the id lists are built from row.first(), and position() reads it
// by name. There is no ORDER BY: tests take the order from the server instead of assuming one.
const QString kPublishers = QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers");
// Publishers of the sample data that no title refers to, so they can be deleted.
const QString kFiveRivers = QStringLiteral("1622");
// Some tests write '1622' and '9952' straight into their SQL, so a change to either constant has
// to be made there too.
const QString kScriveners = QStringLiteral("9952");

// The data source has to be defined before this call; environment 0 of the shared engine does the
// opening.
rdoConnection openPubs() {
    return engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
}

// Where the result set stands: the current pub_id, or BOF / EOF when it stands past an end.
QString position(const rdoResultset& rs) {
    // Both ends are tested before the column is read, since reading a column without a current row
    // throws. An empty result set is at both ends at once and gives "BOF EOF".
    if (rs.BOF())
        return rs.Eof() ? QStringLiteral("BOF EOF") : QStringLiteral("BOF");
    if (rs.Eof())
        return QStringLiteral("EOF");
    return rs.rdoColumns(QStringLiteral("pub_id")).Value().toString();
}

// Reads the city with SQL of its own, outside the result set under test. A missing publisher gives
// the text "<no row>", which keeps it apart from a publisher whose city is null.
QVariant cityOf(const testing::TestDatabase& db, const QString& id) {
    const auto rows = db.query(QStringLiteral("SELECT city FROM publishers WHERE pub_id = ?"), {id});
    return rows.isEmpty() ? QVariant(QStringLiteral("<no row>")) : rows.first().first();
}

// Runs the operation and returns the number of the first error in the sql::Error it throws, or 0
// when it returns normally. Exceptions of other types pass through and fail the test. Call it
// bare, as rowCurrencyChangeFollowsTheCurrentRow does, to swallow an expected failure.
qint32 failureNumber(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const sql::Error& error) {
        return error.first().number;
    }
    return 0;
}

}  // namespace

// The remote-data object model on every engine: the data source pubs (defined in the test's
// odbc.ini on PostgreSQL, the fallback to the configured database on SQLite), keyset result
// sets that scroll, optimistic updates by values, and queries with a return value.
class TestRdo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pubsReachesTheTestDatabase();
    void undefinedDataSourceIsNamedInTheErrors();
    void missingPasswordIsAskedWithTheDataSourcesUser();
    void movesAndEnds_data();
    void movesAndEnds();
    void emptyResultSetIsAtBothEnds();
    void editModeAndUpdate();
    void addedRowBecomesCurrentAndStays();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing();
    void deleteLeavesNoCurrentRowUntilAMove();
    void readOnlyRowsRefuseEdits();
    void queryWithMarkersBindsItsValues();
    void queryReturnValue();
    void rowCurrencyChangeFollowsTheCurrentRow();
    void lostConnectionConnectsAnew_data();
    void lostConnectionConnectsAnew();
};

void TestRdo::pubsReachesTheTestDatabase() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    // SQLite is left out because pubs falls back to the configured database there, so spoiling the
    // settings would break the open itself.
    if (db->engine() == testing::TestEngine::PostgreSQL) {
        // The data source, not the suite's settings, leads to the database.
        sql::ConnectInfo elsewhere = db->connectInfo();
        elsewhere.database = QStringLiteral("no_such_database");
        testing::writeSuiteSettings(db->homePath(), elsewhere);
    }
    // The marker is written through the test's own connection. Reading it back through pubs shows
    // that both reach the same database, not just one with the same tables.
    db->execute(QStringLiteral("UPDATE publishers SET city = 'Marker' WHERE pub_id = '1622'"));
    // The engine is one shared object: two calls must give the same address, or errors and
    // environments would differ from call to call.
    QVERIFY(&engine() == &engine());
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(QStringLiteral("SELECT city FROM publishers WHERE pub_id = '1622'"),
                                       rdOpenForwardOnly, rdConcurReadOnly, rdExecDirect);
    QCOMPARE(rs.rdoColumns(QStringLiteral("city")).Value().toString(), QStringLiteral("Marker"));
    cn.Close();
    // Close has to release the database as well; a connection still open in this process would
    // show here.
    QVERIFY(!db->openInThisProcess());
    // Closing the connection closed its result set.
    QCOMPARE(failureNumber([&] { rs.MoveNext(); }), sql::status::kObjectClosed);
}

void TestRdo::undefinedDataSourceIsNamedInTheErrors() {
    PUBS_TEST_DATABASE(db);
    // The error collection belongs to the shared engine and outlives a test, so it is emptied
    // first. What is found below then comes from this open.
    engine().rdoErrors().Clear();
    // The open must fail on both engines, so the SQLite fallback that serves pubs does not extend
    // to an unknown name.
    QVERIFY(failureNumber([] { engine().rdoEnvironments(0).OpenConnection(QStringLiteral("nowhere")); }) != 0);
    QVERIFY(engine().rdoErrors().Count() > 0);
    QVERIFY2(engine().rdoErrors().Item(0).Description().contains(
                 QLatin1String("The ODBC data source 'nowhere' is not defined in odbc.ini")),
             qPrintable(engine().rdoErrors().Item(0).Description()));
}

void TestRdo::missingPasswordIsAskedWithTheDataSourcesUser() {
    PUBS_TEST_DATABASE(db);
    if (db->engine() != testing::TestEngine::PostgreSQL)
        QSKIP("no ODBC data source reaches the embedded database");
    db->defineDataSource();
    // With the variable set, the password could be found without asking and the prompt would not
    // be reached.
    qunsetenv("PUBS_PASSWORD");
    int asked = 0;
    // The prompt fills in the password and returns true only if the reason and the user are the
    // expected ones. Otherwise it returns false and supplies nothing.
    settings::setLoginPrompt([&](settings::LoginRequest& request) {
        ++asked;
        // Nothing was tried but no password: the prompt asks for it, it does not call it wrong.
        if (request.reason != QStringLiteral("Enter the password of user '%1'.").arg(db->connectInfo().user))
            return false;
        if (request.user != db->connectInfo().user)
            return false;
        request.password = db->connectInfo().password;
        return true;
    });
    rdoConnection cn = openPubs();
    // The prompt holds asked and db by reference, so it is removed before they go out of scope.
    settings::setLoginPrompt({});
    QCOMPARE(asked, 1);
    rdoResultset rs = cn.OpenResultset(QStringLiteral("SELECT count(*) AS n FROM publishers"));
    QCOMPARE(rs.rdoColumns(QStringLiteral("n")).Value().toInt(), 7);
}

// The sample data has 7 publishers, so the indexes run from 0 to 6 and the rows depend on that
// count. For example, seven N from index 0 reach 6 with the sixth and EOF with the seventh.
void TestRdo::movesAndEnds_data() {
    // Moves from the opened result set (first row current), one letter each: F first, L last,
    // N next, P previous, 0 a move by 0 rows, M and m by 3 rows forward and back. Rows as the
    // server returns them, by index.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("expected");  // a row index, BOF or EOF
    QTest::newRow("opened") << "" << "0";
    QTest::newRow("next") << "N" << "1";
    QTest::newRow("past the last") << "NNNNNNN" << "EOF";
    QTest::newRow("back from past the last") << "NNNNNNNP" << "6";
    QTest::newRow("before the first") << "P" << "BOF";
    QTest::newRow("back in from before the first") << "PN" << "0";
    QTest::newRow("last then first") << "LF" << "0";
    QTest::newRow("last") << "L" << "6";
    QTest::newRow("last, previous") << "LP" << "5";
    QTest::newRow("move by 0 stays") << "NN0" << "2";
    QTest::newRow("move by 3") << "M" << "3";
    // From index 6 a move by 3 would land on 9, so it stops at EOF. Likewise "Nm" goes from 1 to
    // -2 and stops at BOF.
    QTest::newRow("move by 3 past the last") << "LM" << "EOF";
    QTest::newRow("move back by 3") << "Lm" << "3";
    QTest::newRow("move back by 3 before the first") << "Nm" << "BOF";
}

void TestRdo::movesAndEnds() {
    QFETCH(QString, moves);
    QFETCH(QString, expected);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    QStringList ids;
    // The same SQL gives the ids in server order, so an expected index can be turned into a
    // pub_id.
    for (const QVariantList& row : db->query(kPublishers))
        ids.append(row.first().toString());
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers, rdOpenKeyset, rdConcurValues);
    for (const QChar move : moves) {
        switch (move.toLatin1()) {
        case 'F': rs.MoveFirst(); break;
        case 'L': rs.MoveLast(); break;
        case 'N': rs.MoveNext(); break;
        case 'P': rs.MovePrevious(); break;
        case '0': rs.Move(0); break;
        case 'M': rs.Move(3); break;
        case 'm': rs.Move(-3); break;
        }
    }
    bool isIndex = false;
    // toInt clears isIndex for "BOF" and "EOF", which are then compared as they stand. ids.value
    // gives an empty string for an index out of range, so a short table fails the comparison
    // instead of stopping the program.
    const int index = expected.toInt(&isIndex);
    QCOMPARE(position(rs), isIndex ? ids.value(index) : expected);
    // At an end there is no current row, and moving further that way fails.
    if (expected == QLatin1String("EOF")) {
        QCOMPARE(failureNumber([&] { rs.rdoColumns(QStringLiteral("city")).Value(); }), sql::status::kNoCurrentRecord);
        QCOMPARE(failureNumber([&] { rs.MoveNext(); }), sql::status::kNoCurrentRecord);
        // Two operations have failed by now but one error is listed: a new failure replaces the
        // errors of the one before.
        QCOMPARE(engine().rdoErrors().Count(), 1);
    }
    if (expected == QLatin1String("BOF"))
        QCOMPARE(failureNumber([&] { rs.MovePrevious(); }), sql::status::kNoCurrentRecord);
}

void TestRdo::emptyResultSetIsAtBothEnds() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers + QStringLiteral(" WHERE pub_id = 'none'"), rdOpenKeyset,
                                       rdConcurValues);
    QCOMPARE(position(rs), QStringLiteral("BOF EOF"));
    // Moving to the first or last row of an empty result set is allowed and changes nothing; a
    // throw here would fail the test.
    rs.MoveFirst();
    rs.MoveLast();
    QCOMPARE(position(rs), QStringLiteral("BOF EOF"));
    QCOMPARE(failureNumber([&] { rs.Edit(); }), sql::status::kNoCurrentRecord);
    QCOMPARE(rs.EditMode(), rdEditNone);
}

void TestRdo::editModeAndUpdate() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers + QStringLiteral(" WHERE pub_id = '1622'"), rdOpenKeyset,
                                       rdConcurValues);
    // The column object is fetched once and used through edits, cancels and moves, so it has to
    // show the current state of the result set and not a copy taken now.
    rdoColumn city = rs.rdoColumns(QStringLiteral("city"));
    // A column is set only in a row being edited or added.
    QCOMPARE(failureNumber([&] { city.SetValue(QStringLiteral("Nowhere")); }), sql::status::kNotSupported);
    QCOMPARE(failureNumber([&] { rs.Update(); }), sql::status::kNotSupported);

    rs.Edit();
    QCOMPARE(rs.EditMode(), rdEditInProgress);
    // Quotes and a semicolon in the value show that it reaches the server as data and comes back
    // unchanged.
    city.SetValue(QStringLiteral("O'Hare; \"Loop\""));
    QCOMPARE(city.Value().toString(), QStringLiteral("O'Hare; \"Loop\""));
    // Until Update the new value is visible only through the result set; the table still holds the
    // old city.
    QCOMPARE(cityOf(*db, kFiveRivers).toString(), QStringLiteral("Chicago"));
    rs.Update();
    QCOMPARE(rs.EditMode(), rdEditNone);
    QCOMPARE(cityOf(*db, kFiveRivers).toString(), QStringLiteral("O'Hare; \"Loop\""));

    // CancelUpdate and a move drop what Update has not written.
    rs.Edit();
    city.SetValue(QStringLiteral("Dropped"));
    rs.CancelUpdate();
    QCOMPARE(rs.EditMode(), rdEditNone);
    QCOMPARE(city.Value().toString(), QStringLiteral("O'Hare; \"Loop\""));
    rs.Edit();
    city.SetValue(QStringLiteral("Dropped"));
    // The result set has one row, so this move ends on the row it started from. It still drops the
    // edit.
    rs.MoveFirst();
    QCOMPARE(rs.EditMode(), rdEditNone);
    QCOMPARE(cityOf(*db, kFiveRivers).toString(), QStringLiteral("O'Hare; \"Loop\""));

    // Null in and out.
    rs.Edit();
    // An invalid QVariant stands for null, both when set here and when read back.
    rs.rdoColumns(QStringLiteral("state")).SetValue(QVariant());
    rs.Update();
    QVERIFY(!rs.rdoColumns(QStringLiteral("state")).Value().isValid());
    QVERIFY(!db->query(QStringLiteral("SELECT state FROM publishers WHERE pub_id = '1622'")).first().first().isValid());
}

void TestRdo::addedRowBecomesCurrentAndStays() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers, rdOpenKeyset, rdConcurValues);
    rs.MoveLast();
    rs.AddNew();
    QCOMPARE(rs.EditMode(), rdEditAdd);
    // An added row starts with null columns, not with the values of the row that was current
    // before.
    QVERIFY(!rs.rdoColumns(QStringLiteral("pub_id")).Value().isValid());
    rs.rdoColumns(QStringLiteral("pub_id")).SetValue(QStringLiteral("9990"));
    rs.rdoColumns(QStringLiteral("pub_name")).SetValue(QStringLiteral("New House"));
    rs.Update();
    QCOMPARE(rs.EditMode(), rdEditNone);
    QCOMPARE(position(rs), QStringLiteral("9990"));
    // The server's default came back with the row.
    QCOMPARE(rs.rdoColumns(QStringLiteral("country")).Value().toString(), QStringLiteral("USA"));
    rs.Move(0);
    QCOMPARE(position(rs), QStringLiteral("9990"));
    // It is the last row of the result set now, and edits go to it.
    rs.MoveFirst();
    rs.MoveLast();
    QCOMPARE(position(rs), QStringLiteral("9990"));
    rs.Edit();
    rs.rdoColumns(QStringLiteral("city")).SetValue(QStringLiteral("Reno"));
    rs.Update();
    QCOMPARE(cityOf(*db, QStringLiteral("9990")).toString(), QStringLiteral("Reno"));
    // Seven publishers and the added one make 8, so the later Edit changed the new row and did not
    // insert it a second time.
    QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM publishers")).first().first().toInt(), 8);
}

void TestRdo::updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data() {
    QTest::addColumn<QString>("behindItsBack");
    QTest::addColumn<QVariant>("cityAfter");
    // The outside change touches pub_name while the test edits city. Update must therefore notice
    // a change in a column it was not asked to write, and the stored city stays New York.
    QTest::newRow("changed") << QStringLiteral("UPDATE publishers SET pub_name = 'Other' WHERE pub_id = '9952'")
                             << QVariant(QStringLiteral("New York"));
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM publishers WHERE pub_id = '9952'")
                             << QVariant(QStringLiteral("<no row>"));
}

void TestRdo::updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing() {
    QFETCH(QString, behindItsBack);
    QFETCH(QVariant, cityAfter);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers + QStringLiteral(" WHERE pub_id = '9952'"), rdOpenKeyset,
                                       rdConcurValues);
    // Edit comes before the outside change, so the result set holds the old values and Update has
    // something to compare with.
    rs.Edit();
    db->execute(behindItsBack);
    rs.rdoColumns(QStringLiteral("city")).SetValue(QStringLiteral("Mine"));
    QCOMPARE(failureNumber([&] { rs.Update(); }), sql::status::kCantLocateRow);
    QCOMPARE(engine().rdoErrors().Item(0).Number(), sql::status::kCantLocateRow);
    QCOMPARE(cityOf(*db, kScriveners), cityAfter);
    // The edit stays, to be tried again or cancelled.
    QCOMPARE(rs.EditMode(), rdEditInProgress);
    QCOMPARE(rs.rdoColumns(QStringLiteral("city")).Value().toString(), QStringLiteral("Mine"));
}

void TestRdo::deleteLeavesNoCurrentRowUntilAMove() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    QStringList ids;
    for (const QVariantList& row : db->query(kPublishers))
        ids.append(row.first().toString());
    // The checks below use the ids at at - 1, at + 1 and at + 2, so this publisher needs one row
    // before it and two after it.
    const int at = int(ids.indexOf(kFiveRivers));
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers, rdOpenKeyset, rdConcurValues);
    // If the id were absent, MoveNext would throw at EOF, so the loop cannot run forever.
    while (position(rs) != kFiveRivers)
        rs.MoveNext();
    rs.Delete();
    QCOMPARE(cityOf(*db, kFiveRivers).toString(), QStringLiteral("<no row>"));
    QCOMPARE(failureNumber([&] { rs.rdoColumns(QStringLiteral("city")).Value(); }), sql::status::kNoCurrentRecord);
    // The deleted row keeps its place for moves: going back from it leads to the row that stood
    // before it.
    rs.MovePrevious();
    QCOMPARE(position(rs), ids[at - 1]);
    // Moves pass over the deleted row, and over one deleted by someone else.
    db->execute(QStringLiteral("DELETE FROM publishers WHERE pub_id = '%1'").arg(ids[at + 1]));
    // From at - 1 this passes the row deleted here and the one deleted through db, and lands on at
    // + 2. The move back passes both again.
    rs.MoveNext();
    QCOMPARE(position(rs), ids[at + 2]);
    rs.MovePrevious();
    QCOMPARE(position(rs), ids[at - 1]);

    // A row that titles refer to is refused by the server and stays current.
    rs.MoveFirst();
    const QString first = position(rs);
    // The refusal comes from the server, so the test asks only for a number other than 0.
    QVERIFY(failureNumber([&] { rs.Delete(); }) != 0);
    QVERIFY(engine().rdoErrors().Count() > 0);
    QCOMPARE(position(rs), first);
    QCOMPARE(rs.rdoColumns(QStringLiteral("pub_id")).Value().toString(), first);
}

void TestRdo::readOnlyRowsRefuseEdits() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rows = cn.OpenResultset(QStringLiteral("SELECT StateCode FROM States ORDER BY StateCode"),
                                         rdOpenForwardOnly, rdConcurReadOnly, rdExecDirect);
    // The first row is current as soon as the result set opens; no MoveNext is needed to reach it.
    QCOMPARE(rows.rdoColumns(QStringLiteral("StateCode")).Value().toString(), QStringLiteral("AK"));
    QCOMPARE(failureNumber([&] { rows.Edit(); }), sql::status::kNotSupported);
    QCOMPARE(failureNumber([&] { rows.MovePrevious(); }), sql::status::kNotSupported);
    rows.Close();
    // A closed result set reports kObjectClosed, which tells it apart from an open one that does
    // not support the call.
    QCOMPARE(failureNumber([&] { rows.MoveNext(); }), sql::status::kObjectClosed);

    // A keyset to read scrolls too.
    rdoResultset keyset = cn.OpenResultset(QStringLiteral("SELECT StateCode FROM States ORDER BY StateCode"),
                                           rdOpenKeyset, rdConcurReadOnly);
    keyset.MoveLast();
    QCOMPARE(keyset.rdoColumns(QStringLiteral("StateCode")).Value().toString(), QStringLiteral("WY"));
    keyset.MovePrevious();
    QCOMPARE(keyset.rdoColumns(QStringLiteral("StateCode")).Value().toString(), QStringLiteral("WV"));
    // Scrolling and writing are separate choices: the keyset moves both ways, yet read-only
    // concurrency refuses a new row.
    QCOMPARE(failureNumber([&] { keyset.AddNew(); }), sql::status::kNotSupported);
}

void TestRdo::queryWithMarkersBindsItsValues() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoQuery query = cn.CreateQuery({}, QStringLiteral("UPDATE publishers SET city = ? WHERE pub_id = ?"));
    // Each question mark becomes a parameter, numbered from 0 and an input unless set otherwise.
    QCOMPARE(query.ParameterCount(), 2);
    QCOMPARE(query.rdoParameters(0).Direction(), rdParamInput);
    // Pasted into the SQL, this text would end the string literal early. Bound as a value, it is
    // stored character for character.
    query.rdoParameters(0).SetValue(QStringLiteral("x'); DELETE y; --"));
    query.rdoParameters(1).SetValue(kFiveRivers);
    query.Execute();
    QCOMPARE(cityOf(*db, kFiveRivers).toString(), QStringLiteral("x'); DELETE y; --"));
    // Still 7, although another test adds a publisher: every test relies on starting from the
    // original sample data.
    QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM publishers")).first().first().toInt(), 7);
    // With two parameters the last index is 1, so 2 is the first one out of range.
    QCOMPARE(failureNumber([&] { query.rdoParameters(2); }), sql::status::kItemNotFound);
}

// The password procedure of either engine: its return value is 0 when it changed the password.
void TestRdo::queryReturnValue() {
    PUBS_TEST_DATABASE(db);
    const QString first = QStringLiteral("it's \"one\"");
    // The login gets the first password here and defines the data source itself, in place of db as
    // elsewhere.
    const auto login = testing::TestLogin::create(*db, first);
    login->defineDataSource();
    rdoConnection cn = openPubs();
    rdoQuery query = cn.CreateQuery({}, testing::kPasswordCall);
    QCOMPARE(query.ParameterCount(), 3);
    // The first marker receives the procedure's result, so its direction is changed before
    // Execute. The other two carry the old and the new password.
    query.rdoParameters(0).SetDirection(rdParamReturnValue);
    query.rdoParameters(1).SetDirection(rdParamInput);
    query.rdoParameters(2).SetDirection(rdParamInput);
    query.rdoParameters(1).SetValue(first);
    query.rdoParameters(2).SetValue(QStringLiteral("Second-2"));
    query.Execute();
    QCOMPARE(query.rdoParameters(0).Value(), QVariant(qint64(0)));
    // Run again with the same values: the old password is no longer the login's.
    query.Execute();
    QCOMPARE(query.rdoParameters(0).Value(), QVariant(qint64(1)));
}

void TestRdo::rowCurrencyChangeFollowsTheCurrentRow() {
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers, rdOpenKeyset, rdConcurValues);
    QStringList seen;
    // Set after the open, so the first row is not recorded. The callback runs once the move is
    // done, since position() must already give the new place.
    rs.setRowCurrencyChange([&] { seen.append(position(rs)); });
    rs.MoveNext();
    rs.MovePrevious();
    rs.MovePrevious();
    failureNumber([&] { rs.MovePrevious(); });  // fails at BOF: nothing changed
    rs.MoveLast();
    rs.Edit();  // the same row, still shown as it was
    // The successful moves give index 1, index 0, BOF and the last row, which makes 4 entries with
    // BOF at seen[2]. The failed move and Edit add none.
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[2], QStringLiteral("BOF"));
}

void TestRdo::lostConnectionConnectsAnew_data() {
    QTest::addColumn<LossPoint>("point");
    QTest::addColumn<bool>("typedPassword");  // the password was typed in the login dialog
    QTest::newRow("between two calls") << LossPoint::BetweenCommands << false;
    QTest::newRow("as the update is sent") << LossPoint::InCommand << false;
    QTest::newRow("while the server runs the update") << LossPoint::WhileServerRuns << false;
    QTest::newRow("between two calls, the password asked again") << LossPoint::BetweenCommands << true;
}

// The server ends the session under an edit. The Update that meets it fails, writes nothing
// and says that the next try connects anew; the keyset stays on its row with the edit, and
// the next Update connects anew (asking a password that was typed, which is not kept) and
// writes the row once. A forward-only result set, whose rows were the lost link's statement,
// is closed then. On the embedded database the fault-injecting driver drops the link at the
// same points.
void TestRdo::lostConnectionConnectsAnew() {
    QFETCH(LossPoint, point);
    QFETCH(bool, typedPassword);
    PUBS_TEST_DATABASE(db);
    if (typedPassword && db->engine() != testing::TestEngine::PostgreSQL)
        QSKIP("the embedded database logs its test login in without a password");
    testing::ConnectionLoss loss(*db, point);
    if (!loss.throughFaultInjectingDriver())
        db->defineDataSource();  // the data source of odbc.ini, as a user defines it
    int asked = 0;
    if (typedPassword) {
        qunsetenv("PUBS_PASSWORD");
        settings::setLoginPrompt([&](settings::LoginRequest& request) {
            ++asked;
            request.password = db->connectInfo().password;
            return true;
        });
    }
    QStringList ids;  // the keyset's order, fixed at its open
    for (const QVariantList& row : db->query(kPublishers))
        ids.append(row.first().toString());
    rdoConnection cn = openPubs();
    rdoResultset rs = cn.OpenResultset(kPublishers, rdOpenKeyset, rdConcurValues);
    rdoResultset forward = cn.OpenResultset(kPublishers);
    rs.MoveNext();
    const QString id = position(rs);
    const QVariant city = cityOf(*db, id);
    rs.Edit();
    rs.rdoColumns(QStringLiteral("city")).SetValue(QStringLiteral("Lost Link"));
    loss.sleepOnServer(QStringLiteral("publishers"));
    loss.endSession(QRegularExpression(QStringLiteral("^UPDATE publishers")));

    engine().rdoErrors().Clear();
    QVERIFY(failureNumber([&] { rs.Update(); }) != 0);
    QCOMPARE(loss.ended(), 1);
    QVERIFY(engine().rdoErrors().Count() >= 2);  // and the engine's own words
    QCOMPARE(engine().rdoErrors().Item(0).Description(),
             QStringLiteral("The connection to the server was lost. The next try connects anew."));
    QCOMPARE(cityOf(*db, id), city);
    QCOMPARE(rs.EditMode(), rdEditInProgress);
    QCOMPARE(rs.rdoColumns(QStringLiteral("city")).Value().toString(), QStringLiteral("Lost Link"));

    rs.Update();
    settings::setLoginPrompt({});
    QCOMPARE(asked, typedPassword ? 2 : 0);  // at the start, and for the new link
    QCOMPARE(cityOf(*db, id).toString(), QStringLiteral("Lost Link"));
    QCOMPARE(position(rs), id);
    rs.MoveNext();
    QCOMPARE(position(rs), ids[2]);
    QCOMPARE(failureNumber([&] { forward.MoveNext(); }), sql::status::kObjectClosed);
}

// This main creates a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRdo)
#include "tst_rdo.moc"
