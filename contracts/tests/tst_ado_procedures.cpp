/*
 * Calls stored procedures through Command, Connection and Recordset and checks the rows, the
 * return value and the output parameter. Most royalty tests share one order: build the command,
 * execute it, read the rows, close the recordset, and only then read the return and output values,
 * which are not available earlier. The later tests cover calls that fail and the conversion of
 * doubles and texts to integer parameters, which is refused before the engine is asked. Expected
 * names and counts come from the seeded tables.
 */
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/detail/parameter_value.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::ado;

// The suite's stored procedures through the object model, on every engine: the same calls
// give the same rows, return values and output values on the embedded database and on a
// server.
class TestAdoProcedures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleAuthorListThroughExecute();
    void authorTitleListThroughRecordsetOpen();
    void statesInCodeOrder();
    void royaltyCommandGivesRowsReturnAndCount_data();
    void royaltyCommandGivesRowsReturnAndCount();
    void outputValuesWaitForTheClose();
    void releaseClosesAndFinishesTheProcedure();
    void callEscapeTextRunsTheProcedure();
    void failingCallsReportTheProvidersMessages_data();
    void failingCallsReportTheProvidersMessages();
    void doublesOutsideTheIntegerRangeAreRefused();
    void textsForAnIntegerParameter_data();
    void textsForAnIntegerParameter();
};

namespace {

Connection open(const testing::TestDatabase& db) {
    Connection cn;
    cn.Open(connection_text::build(db.connectInfo()), {}, {});
    return cn;
}

// Reads from the current row to the end and leaves the recordset there, so a second call on it
// gives no rows. Values become texts, and a NULL becomes an empty one.
QList<QStringList> rowsOf(Recordset& rs, const QStringList& columns) {
    QList<QStringList> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList row;
        for (const QString& column : columns)
            row.append(rs.Fields(column).Value().toString());
        rows.append(row);
    }
    return rows;
}

// The groups of `rows` (their first `width` columns) in order, when each group's rows stand in
// one run; empty when a group comes back after another.
QList<QStringList> groupsInOneRun(const QList<QStringList>& rows, int width) {
    // For groups in the order A, A, B the result is A, B; for A, B, A it is empty. Callers compare
    // the size with the number of groups they expect, so a split group fails as 0.
    QList<QStringList> groups;
    for (const QStringList& row : rows) {
        const QStringList group = row.mid(0, width);
        if (!groups.isEmpty() && groups.last() == group)
            continue;
        // The group differs from the last one but was seen before, so its rows are not adjacent.
        if (groups.contains(group))
            return {};
        groups.append(group);
    }
    return groups;
}

// The command of the royalty list: return value, percentage, row count, in that order.
Command royaltyCommand(const Connection& cn, const QVariant& percentage) {
    // The percentage may be null, a number or a text, while its parameter is declared adInteger in
    // every case; the tests use this to exercise the conversion. The return value and the row
    // count are created without a value, as the procedure fills them.
    Command cmd;
    cmd.SetActiveConnection(cn);
    cmd.SetCommandText(QStringLiteral("AuthorTitleByRoyalty"));
    cmd.SetCommandType(adCmdStoredProc);
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("Return"), adBoolean, adParamReturnValue, 0));
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("percentage"), adInteger, adParamInput, 0, percentage));
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("numrows"), adInteger, adParamOutput, 0));
    return cmd;
}

}  // namespace

void TestAdoProcedures::titleAuthorListThroughExecute() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = cn.Execute(QStringLiteral("GetTitleAuthorList"), nullptr, adCmdStoredProc);
    QCOMPARE(rs.FieldCount(), 3);
    // Names are compared in lower case, so the test does not depend on how an engine spells the
    // column's case.
    QCOMPARE(rs.Fields(0).Name().toLower(), QStringLiteral("title"));
    const QList<QStringList> rows = rowsOf(rs, {"title", "au_lname", "au_fname"});
    QCOMPARE(rows.size(), 26);
    // One title with three authors, adjacent, in their order.
    const qsizetype first = rows.indexOf(QStringList{"Fifty Years of Sunday Bread", "Ravensworth", "Cecily"});
    // indexOf gives -1 when the row is missing; stopping here keeps the slice below from starting
    // at a false position.
    QVERIFY(first >= 0);
    QCOMPARE(rows.mid(first, 3), (QList<QStringList>{{"Fifty Years of Sunday Bread", "Ravensworth", "Cecily"},
                                                      {"Fifty Years of Sunday Bread", "Sørensen", "Bjørn"},
                                                      {"Fifty Years of Sunday Bread", "Thibodeaux", "Marcel"}}));
    // The 26 rows cover 16 titles, and each title's authors must stand together.
    QCOMPARE(groupsInOneRun(rows, 1).size(), 16);
}

void TestAdoProcedures::authorTitleListThroughRecordsetOpen() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs;
    // The same kind of call as through Execute, but by Recordset::Open, with the procedure's name
    // as the source and the command type telling it apart from a table or a statement.
    rs.Open(QStringLiteral("GetAuthorTitleList"), cn, adOpenForwardOnly, adLockReadOnly, adCmdStoredProc);
    QCOMPARE(rs.Fields(2).Name().toLower(), QStringLiteral("title"));
    const QList<QStringList> rows = rowsOf(rs, {"au_lname", "au_fname", "title"});
    QCOMPARE(rows.size(), 26);
    const qsizetype ashby = rows.indexOf(QStringList{"Ashby", "Miriam", "Ledgers Without Tears"});
    QVERIFY(ashby >= 0);
    QCOMPARE(rows[ashby + 1], (QStringList{"Ashby", "Miriam", "Straight Talk on Compound Interest"}));
    // The groups are two columns wide, last and first name, so authors who share a last name still
    // count separately. The 26 rows fall into 23 authors.
    QCOMPARE(groupsInOneRun(rows, 2).size(), 23);
    rs.Close();
}

void TestAdoProcedures::statesInCodeOrder() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = cn.Execute(QStringLiteral("spStates"), nullptr, adCmdStoredProc);
    QStringList codes;
    for (const QStringList& row : rowsOf(rs, {"StateCode"}))
        codes.append(row.front());
    QCOMPARE(codes.size(), 51);
    // QString's plain sort compares character codes and ignores the locale, so the expected order
    // is the same on every machine.
    QStringList sorted = codes;
    sorted.sort();
    QCOMPARE(codes, sorted);
    QCOMPARE(codes.front(), QStringLiteral("AK"));
}

void TestAdoProcedures::royaltyCommandGivesRowsReturnAndCount_data() {
    QTest::addColumn<QVariant>("percentage");
    QTest::addColumn<QList<QStringList>>("rows");
    const QList<QStringList> seventyFive{{"Dunmore", "Rupert", "The Patient Microwave"},
                                         {"Hartigan", "Desmond", "Secrets of the Quiet Valley"},
                                         {"Jablonski", "Piotr", "Fear of Blank Pages"}};
    QTest::newRow("three rows") << QVariant(75) << seventyFive;
    QTest::newRow("none") << QVariant(33) << QList<QStringList>();
    // A null percentage is a valid call that finds no rows; it is not an error.
    QTest::newRow("no percentage at all") << QVariant() << QList<QStringList>();
    // Handed over as a double, as a program's Val() gives it: rounded as the provider
    // rounds, to the nearest and a half to the even neighbour.
    QTest::newRow("double") << QVariant(75.0) << seventyFive;
    // 75.4 goes to 75 and must find the same three rows.
    QTest::newRow("double below a half") << QVariant(75.4) << seventyFive;
    // 60.5 lies midway between 60 and 61 and goes to the even 60. Rounding halves up would ask for
    // 61.
    QTest::newRow("half rounds down to even") << QVariant(60.5)
                                              << QList<QStringList>{{"Ashby", "Miriam", "Ledgers Without Tears"},
                                                                    {"Brennan", "Colm", "Cooking the Quarterly Books"}};
    // 59.5 goes to 60 as well, so both halves expect the same rows. Cutting off the fraction would
    // ask for 59.
    QTest::newRow("half rounds up to even") << QVariant(59.5)
                                            << QList<QStringList>{{"Ashby", "Miriam", "Ledgers Without Tears"},
                                                                  {"Brennan", "Colm", "Cooking the Quarterly Books"}};
}

void TestAdoProcedures::royaltyCommandGivesRowsReturnAndCount() {
    QFETCH(QVariant, percentage);
    QFETCH(QList<QStringList>, rows);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command cmd = royaltyCommand(cn, percentage);
    Recordset rs = cmd.Execute();
    QCOMPARE(rowsOf(rs, {"au_lname", "au_fname", "title"}), rows);
    // The return value and row count can be read only after this Close.
    rs.Close();
    // The procedure returns true when it found rows, so the expected value follows from the
    // expected list.
    QCOMPARE(cmd.Parameters(QStringLiteral("Return")).Value(), QVariant(!rows.isEmpty()));
    QCOMPARE(cmd.Parameters(QStringLiteral("numrows")).Value().toLongLong(), rows.size());
    // Parameters are found by name whatever the case.
    QCOMPARE(cmd.Parameters(QStringLiteral("NUMROWS")).Value().toLongLong(), rows.size());
}

void TestAdoProcedures::outputValuesWaitForTheClose() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command cmd = royaltyCommand(cn, 25);
    // Taken once, before the first run, and used through both. It has to stay tied to the
    // command's parameter: a copy of the value would not show the results of later runs.
    const Parameter numrows = cmd.Parameters(QStringLiteral("numrows"));
    for (int run = 0; run < 2; ++run) {  // a second run waits again, with no value of the first
        Recordset rs = cmd.Execute();
        // True only when reading the value throws, with the number for an object still open and a
        // message that names the parameter. A value returned without an error gives false.
        const auto early = [&] {
            try {
                numrows.Value();
            } catch (const sql::Error& error) {
                return error.first().number == sql::status::kObjectOpen &&
                       error.first().description.contains(QLatin1String("'numrows'"));
            }
            return false;
        };
        QVERIFY(early());
        while (!rs.Eof())
            rs.MoveNext();
        QVERIFY(early());  // read to the end, not yet closed
        QVERIFY_THROWS_EXCEPTION(sql::Error, cmd.Parameters(QStringLiteral("Return")).Value());
        rs.Close();
        // Close finishes the call and makes the values available; the same object that threw a
        // moment ago now gives 3.
        QCOMPARE(numrows.Value().toInt(), 3);
        QCOMPARE(cmd.Parameters(QStringLiteral("Return")).Value(), QVariant(true));
        // The input parameter keeps the value it was given, so the second run can use the command
        // unchanged.
        QCOMPARE(cmd.Parameters(QStringLiteral("percentage")).Value(), QVariant(25));
    }
}

void TestAdoProcedures::releaseClosesAndFinishesTheProcedure() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command cmd = royaltyCommand(cn, 100);
    {
        Recordset rs = cmd.Execute();
        rs.MoveNext();  // two of eight rows read, then released without Close
    }
    // The count is 8 although two rows were read: releasing the recordset must let the procedure
    // run to its end, as an explicit Close does.
    QCOMPARE(cmd.Parameters(QStringLiteral("numrows")).Value().toInt(), 8);
    QCOMPARE(cmd.Parameters(QStringLiteral("Return")).Value(), QVariant(true));
    // The connection is free for the next statement.
    Recordset next = cn.Execute(QStringLiteral("GetTitleAuthorList"), nullptr, adCmdStoredProc);
    QVERIFY(!next.Eof());
}

void TestAdoProcedures::callEscapeTextRunsTheProcedure() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    // The call is passed as adCmdText, so the braces in the text, not the command type, mark it as
    // a procedure call.
    Recordset states = cn.Execute(QStringLiteral("{call spStates}"), nullptr, adCmdText);
    QCOMPARE(rowsOf(states, {"StateCode"}).size(), 51);

    // Inside a transaction of the program's, too.
    cn.BeginTrans();
    Command cmd;
    cmd.SetActiveConnection(cn);
    // The placeholders are matched by position: the one before the equals sign is the return
    // value, then come the percentage and the row count. The parameters below must be appended in
    // that order.
    cmd.SetCommandText(QStringLiteral("{? = call AuthorTitleByRoyalty(?, ?)}"));
    cmd.SetCommandType(adCmdText);
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("Return"), adBoolean, adParamReturnValue, 0));
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("percentage"), adInteger, adParamInput, 0, 30));
    cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("numrows"), adInteger, adParamOutput, 0));
    Recordset rs = cmd.Execute();
    QCOMPARE(rowsOf(rs, {"title"}).size(), 4);
    // Closing comes before both the read of numrows and the commit, so the procedure has finished
    // inside the program's transaction.
    rs.Close();
    QCOMPARE(cmd.Parameters(QStringLiteral("numrows")).Value().toInt(), 4);
    cn.CommitTrans();
}

void TestAdoProcedures::failingCallsReportTheProvidersMessages_data() {
    QTest::addColumn<QString>("procedure");
    // How many parameters the test appends: 0 for none, 2 for the return value and the percentage.
    // For AuthorTitleByRoyalty that leaves out numrows; GetTitleAuthorList is called without any
    // elsewhere in this suite.
    QTest::addColumn<int>("parameters");
    QTest::newRow("missing procedure") << QStringLiteral("NoSuchProcedure") << 0;
    QTest::newRow("parameters differ") << QStringLiteral("AuthorTitleByRoyalty") << 2;
    QTest::newRow("parameters where there are none") << QStringLiteral("GetTitleAuthorList") << 2;
}

// A failing call leaves a message to show and a connection that still works.
void TestAdoProcedures::failingCallsReportTheProvidersMessages() {
    QFETCH(QString, procedure);
    QFETCH(int, parameters);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Command cmd;
    cmd.SetActiveConnection(cn);
    cmd.SetCommandText(procedure);
    cmd.SetCommandType(adCmdStoredProc);
    if (parameters > 0)
        cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("Return"), adBoolean, adParamReturnValue, 0));
    if (parameters > 1)
        cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("percentage"), adInteger, adParamInput, 0, 60));
    // The walk and the Close are inside the try as well, so the test does not depend on whether
    // the failure shows at Execute or later.
    try {
        Recordset rs = cmd.Execute();
        while (!rs.Eof())
            rs.MoveNext();
        rs.Close();
        QFAIL("the call succeeded");
    } catch (const sql::Error& error) {
        QVERIFY(!error.first().description.isEmpty());
        // Errors from the provider must also appear in the connection's list. A refusal by the
        // object model itself carries another origin and need not be listed there.
        if (error.origin() == sql::Error::Origin::Provider)
            QVERIFY(cn.Errors().Count() > 0);
    }
    Recordset states = cn.Execute(QStringLiteral("spStates"), nullptr, adCmdStoredProc);
    QVERIFY(!states.Eof());
}

void TestAdoProcedures::doublesOutsideTheIntegerRangeAreRefused() {
    using detail::providerValue;
    // Rounding comes before the range check: 2147483647.4 becomes 2147483647, the largest 32-bit
    // integer, and is accepted.
    QCOMPARE(providerValue(2147483647.4, adInteger), QVariant(qint64(2147483647)));
    QCOMPARE(providerValue(-32768.0, adSmallInt), QVariant(qint64(-32768)));
    QCOMPARE(providerValue(1e12, adBigInt), QVariant(qint64(1000000000000)));
    QCOMPARE(providerValue(QStringLiteral("60"), adInteger), QVariant(qint64(60)));
    QCOMPARE(providerValue(QStringLiteral("-32768"), adSmallInt), QVariant(qint64(-32768)));
    // A text for a text parameter is passed on unchanged, even when it looks like a number.
    QCOMPARE(providerValue(QStringLiteral("60"), adVarChar), QVariant(QStringLiteral("60")));
    // 2147483647.5 rounds to the even 2147483648, one more than the type holds. 32768 is one past
    // the top of a 16-bit integer, NaN has no integer at all, and 1e300 is far beyond 64 bits.
    for (const auto& [value, type] : {std::pair{2147483647.5, adInteger}, {32768.0, adSmallInt},
                                      {std::nan(""), adInteger}, {1e300, adBigInt}}) {
        try {
            providerValue(value, type);
            QFAIL(qPrintable(QStringLiteral("%1 was accepted").arg(value)));
        } catch (const sql::Error& error) {
            QCOMPARE(error.first().number, sql::status::kDataConversion);
        }
    }
    // The message names the value exactly, not rounded to six digits.
    try {
        // Six significant digits would show this value as 2.14748e+09, which would not tell the
        // user what was wrong with it.
        providerValue(2147483648.0, adInteger);
        QFAIL("2147483648 was accepted");
    } catch (const sql::Error& error) {
        QVERIFY2(error.first().description.contains(QLatin1String(": 2147483648 does not fit")),
                 qPrintable(error.first().description));
    }
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    QVERIFY_THROWS_EXCEPTION(sql::Error, royaltyCommand(cn, 1e10).Execute());
    QCOMPARE(cn.Errors().Count(), 0);  // the object model's own refusal
}

void TestAdoProcedures::textsForAnIntegerParameter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("percentage");  // the number it stands for; -1 when it is refused
    QTest::addColumn<QString>("refusal");  // what the refusal says
    QTest::newRow("well-formed") << QStringLiteral("40") << 40 << QString();
    QTest::newRow("blanks around") << QStringLiteral(" \t40 ") << 40 << QString();
    QTest::newRow("sign") << QStringLiteral("+40") << 40 << QString();
    QTest::newRow("leading zeros") << QStringLiteral("040") << 40 << QString();
    // Texts that are not plain whole numbers. Several would mean 40 to a more lenient reader, such
    // as 40.0, 4e1 and 0x28, and must be refused all the same.
    const std::pair<const char*, QString> notWhole[] = {
        {"statement after", QStringLiteral("40); DELETE FROM titleauthor; --")},
        {"quotes", QStringLiteral("40' OR '1'='1")},
        {"quoted", QStringLiteral("'40'")},
        {"letter after", QStringLiteral("40x")},
        {"blank inside", QStringLiteral("4 0")},
        {"fraction", QStringLiteral("40.0")},
        {"exponent", QStringLiteral("4e1")},
        {"hexadecimal", QStringLiteral("0x28")},
        {"digits of another script", QStringLiteral("\u0664\u0660")},
        {"sign alone", QStringLiteral("-")},
        {"empty", QString()},
        {"only blanks", QStringLiteral("   ")},
    };
    // The expected message quotes the text as it was given, for example '40x' is not a whole
    // number.
    for (const auto& [tag, text] : notWhole)
        QTest::newRow(tag) << text << -1 << u'\'' + text + QStringLiteral("' is not a whole number");
    // One past the 32-bit maximum: a proper whole number, but too large for this parameter's type.
    QTest::newRow("past the integer type") << QStringLiteral("2147483648") << -1
                                           << QStringLiteral("2147483648 does not fit the parameter's integer type");
    // Twenty digits exceed even a 64-bit integer, so this must be caught while reading the digits
    // and not by a later range check.
    QTest::newRow("past any integer") << QStringLiteral("99999999999999999999") << -1
                                      << QStringLiteral("99999999999999999999 does not fit");
}

// A text handed to an integer parameter is taken only when it is a whole number; anything else
// is refused by the object model before anything is sent. The engines would take it otherwise:
// an embedded procedure runs "40); ..." with 0, a server with what the driver makes of it.
void TestAdoProcedures::textsForAnIntegerParameter() {
    QFETCH(QString, text);
    QFETCH(int, percentage);
    QFETCH(QString, refusal);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    // Counted before the call and compared at the end, so a text that carries a DELETE on this
    // table would show if it ran.
    const QVariant pairs = db->query(QStringLiteral("SELECT count(*) FROM titleauthor")).value(0).value(0);
    Command cmd = royaltyCommand(cn, text);
    if (percentage < 0) {
        try {
            Recordset rs = cmd.Execute();
            QFAIL(qPrintable(QStringLiteral("'%1' was taken: %2 rows").arg(text).arg(rowsOf(rs, {"title"}).size())));
        } catch (const sql::Error& error) {
            QCOMPARE(error.first().number, sql::status::kDataConversion);
            QVERIFY2(error.first().description.contains(refusal), qPrintable(error.first().description));
        }
        QCOMPARE(cn.Errors().Count(), 0);  // refused before the engine saw it
    } else {
        Recordset rs = cmd.Execute();
        const qsizetype rows = rowsOf(rs, {"title"}).size();
        rs.Close();
        // The accepted text is compared with a call that gets the same percentage as a number, so
        // the test needs no fixed row count.
        Command byNumber = royaltyCommand(cn, percentage);
        Recordset expected = byNumber.Execute();
        QCOMPARE(rows, rowsOf(expected, {"title"}).size());
        // Without this check, two empty results would match and prove nothing about the
        // conversion.
        QVERIFY(rows > 0);
    }
    QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM titleauthor")).value(0).value(0), pairs);
}

QTEST_GUILESS_MAIN(TestAdoProcedures)
#include "tst_ado_procedures.moc"
