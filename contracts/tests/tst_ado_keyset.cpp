/*
 * Runs updatable recordsets against a test database and checks what reaches the tables. A typical
 * test opens a Connection on the database, changes rows through a Recordset, and then reads the
 * tables back through the TestDatabase helpers, so the recordset's own view of a row is not taken
 * as proof. Qt Test calls a slot once for each row that the slot of the same name ending in _data
 * supplies. Row counts, ids and old values in the checks come from the seeded tables, so a change
 * to the seed data means changing the numbers here.
 */
#include "contracts/ado/bound_command.h"
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/connection_text.h"
#include "platform/sql/currency.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::ado;

// Updatable recordsets: written by primary key with bound values, optimistic checks that
// refuse to overwrite someone else's change, batches that land whole or not at all.
class TestAdoKeyset : public QObject {
    Q_OBJECT

private:
    // The connection text is built from the database's own connect info, so the object model works
    // on the same database that the checks read.
    static Connection open(const testing::TestDatabase& db) {
        Connection cn;
        cn.Open(connection_text::build(db.connectInfo()));
        return cn;
    }
    // The id travels as a bound value; its size of 11 is the length of an id such as 900-11-2222.
    // An unknown id gives an empty recordset, which the tests that add a row use as their starting
    // point. The command is local, yet the recordset returned must go on reading and writing after
    // it is gone.
    static Recordset authorById(Connection& cn, const QString& id, LockTypeEnum lock = adLockOptimistic) {
        Command select;
        select.SetActiveConnection(cn);
        select.SetCommandText(QStringLiteral("select * from authors where au_id = ?"));
        select.Parameters().Append(select.CreateParameter({}, adVarChar, adParamInput, 11, id));
        Recordset rs;
        rs.Open(select, adOpenKeyset, lock);
        return rs;
    }
    // Reads one column through a driver opened for this call, apart from the Connection under
    // test, so changes still pending in a recordset do not show. The column name has to be spliced
    // into the text because SQL cannot bind an identifier; the id is bound. A missing row gives
    // the text <no row>, which keeps it distinct from a row whose column is NULL.
    static QVariant column(const testing::TestDatabase& db, const QString& id, const QString& name) {
        auto driver = db.openDriver();
        auto st = driver->prepare(QStringLiteral("select %1 from authors where au_id = ?").arg(name));
        st->bind(0, id, sql::ParamType::Text);
        st->execute();
        return st->fetch() ? st->value(0) : QVariant(QStringLiteral("<no row>"));
    }

    // The condition goes into the statement as it stands, with values for its placeholders. Taking
    // [0][0] relies on count(*) giving one row even when nothing matches.
    static int count(const testing::TestDatabase& db, const QString& where, const QVariantList& values = {}) {
        return db.query(QStringLiteral("select count(*) from authors where ") + where, values)[0][0].toInt();
    }
    // With adCmdTable the text is a table name, not a statement. Changes made through the result
    // stay in the recordset until UpdateBatch. It is returned standing on its first row, so
    // callers start their loops with an Eof test and not with MoveNext.
    static Recordset batchOver(Connection& cn, const QString& table) {
        Recordset rs;
        rs.Open(table, cn, adOpenKeyset, adLockBatchOptimistic, adCmdTable);
        return rs;
    }

private Q_SLOTS:
    void addNewWritesTheRowAtUpdate();
    void editChangesTheKeyItself();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing();
    void releasingWithPendingChangesWritesNothing_data();
    void releasingWithPendingChangesWritesNothing();
    void deleteRemovesTheCurrentRow();
    void batchSendsAllChangesOrNone();
    void batchOverARowChangedOrDeletedElsewhereNamesItAndWritesNothing_data();
    void batchOverARowChangedOrDeletedElsewhereNamesItAndWritesNothing();
    void batchSentBeforeTheEndOfTheWalk();
    void batchWritesRowsOfEveryKind_data();
    void batchWritesRowsOfEveryKind();
    void batchRefusedOnlyOnceWritesNothing();
    void walkReadsEveryValueOfEveryRow_data();
    void walkReadsEveryValueOfEveryRow();
    void batchAddsAndDeletesRows();
    void batchSendsAllOrNothingElse();
    void tableExecutedIsReadOnly();
    void pessimisticRowIsLockedUntilTheTransactionEnds_data();
    void pessimisticRowIsLockedUntilTheTransactionEnds();
    void joinsAreRefused();
};

// The recordset starts empty because the id is not in the table yet, which shows that AddNew needs
// no current row.
void TestAdoKeyset::addNewWritesTheRowAtUpdate() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = authorById(cn, QStringLiteral("900-11-2222"));
    QVERIFY(rs.Eof());
    rs.AddNew();
    rs.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("900-11-2222"));
    rs.Fields(QStringLiteral("au_fname")).SetValue(QStringLiteral("Ann"));
    // The apostrophe, semicolon and double quotes would end or distort a literal if the value were
    // pasted into the statement. Reading the same text back below shows that it travelled as a
    // value.
    rs.Fields(QStringLiteral("au_lname")).SetValue(QStringLiteral("O'Able; \"x\""));
    rs.Fields(QStringLiteral("phone")).SetValue(QStringLiteral("555"));
    rs.Fields(QStringLiteral("contract")).SetValue(true);
    // Until Update the new row exists in the recordset alone, so a second connection finds
    // nothing.
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
    rs.Update();
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("au_lname")).toString(), QStringLiteral("O'Able; \"x\""));
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("contract")), QVariant(true));
    // After Update the added row is still the current one and its values can be read without
    // opening the recordset again.
    QCOMPARE(rs.Fields(QStringLiteral("au_fname")).Value().toString(), QStringLiteral("Ann"));
}

// The key is both what finds the row and what is being changed: the write has to look for
// 378-23-4479 while storing 378-23-0000. Afterwards the old id must find nothing and the new id
// must carry the other edit, the city.
void TestAdoKeyset::editChangesTheKeyItself() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    {
        Recordset rs = authorById(cn, QStringLiteral("378-23-4479"));
        rs.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("378-23-0000"));
        rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Zürich"));
        rs.Update();
    }
    QCOMPARE(column(*db, QStringLiteral("378-23-4479"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
    QCOMPARE(column(*db, QStringLiteral("378-23-0000"), QStringLiteral("city")).toString(), QStringLiteral("Zürich"));
    // The same recordset writes the row again under its new key.
    Recordset again = authorById(cn, QStringLiteral("378-23-0000"));
    again.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Bern"));
    // Two updates follow each other on one open row. The second must compare against what the
    // first wrote: a check still holding the city as first read would no longer match 'Bern' and
    // would refuse the write of zip.
    again.Update();
    again.Fields(QStringLiteral("zip")).SetValue(QStringLiteral("03000"));
    again.Update();
    QCOMPARE(column(*db, QStringLiteral("378-23-0000"), QStringLiteral("zip")).toString(), QStringLiteral("03000"));
}

void TestAdoKeyset::updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data() {
    // Each case is a statement run by another connection plus what the city must be afterwards.
    // 'Moved' shows that the other user's value survived; <no row> is the marker column() gives,
    // and shows that the failed update did not bring the row back.
    QTest::addColumn<QString>("behindItsBack");
    QTest::addColumn<QVariant>("cityAfter");
    QTest::newRow("changed") << QStringLiteral("update authors set city = 'Moved' where au_id = '389-67-2230'")
                             << QVariant(QStringLiteral("Moved"));
    QTest::newRow("deleted") << QStringLiteral("delete from authors where au_id = '389-67-2230'")
                             << QVariant(QStringLiteral("<no row>"));
}

void TestAdoKeyset::updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing() {
    QFETCH(QString, behindItsBack);
    QFETCH(QVariant, cityAfter);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = authorById(cn, QStringLiteral("389-67-2230"));
    // The order matters: the recordset has read the row already, and its own edit has not been
    // sent. Run any earlier, this change would simply be part of what the recordset read, and
    // Update would rightly succeed.
    db->execute(behindItsBack);
    rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Mine"));
    try {
        rs.Update();
        QFAIL("the update overwrote a row it did not read");
    } catch (const sql::Error& error) {
        // A changed row and a deleted row report the same number, since in both cases no row is
        // left that matches what was read.
        QCOMPARE(error.first().number, sql::status::kCantLocateRow);
    }
    QCOMPARE(column(*db, QStringLiteral("389-67-2230"), QStringLiteral("city")), cityAfter);
}

void TestAdoKeyset::releasingWithPendingChangesWritesNothing_data() {
    QTest::addColumn<int>("lock");
    QTest::addColumn<bool>("closed");
    QTest::newRow("optimistic, released") << int(adLockOptimistic) << false;
    QTest::newRow("batch, released") << int(adLockBatchOptimistic) << false;
    QTest::newRow("batch, closed") << int(adLockBatchOptimistic) << true;
}

// Leaves two kinds of change unsent, an edit of an existing row and a newly added one, and lets
// the recordsets go. Neither the end of their scope nor Close may count as a wish to save.
void TestAdoKeyset::releasingWithPendingChangesWritesNothing() {
    QFETCH(int, lock);
    QFETCH(bool, closed);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    {
        Recordset rs = authorById(cn, QStringLiteral("102-45-7731"), LockTypeEnum(lock));
        rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Nowhere"));
        if (lock == adLockBatchOptimistic)
            rs.MoveNext();  // the change is pending in the batch now, not in an edit
        Recordset added = authorById(cn, QStringLiteral("900-00-0009"), LockTypeEnum(lock));
        added.AddNew();
        // Just the key is filled in. The row is not meant to reach the table, so the other columns
        // can stay unset.
        added.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("900-00-0009"));
        if (lock == adLockBatchOptimistic)
            added.Update();  // pending in the batch
        if (closed) {
            rs.Close();
            added.Close();
        }
    }
    // Berkeley is the city the row had before the edit to 'Nowhere'.
    QCOMPARE(column(*db, QStringLiteral("102-45-7731"), QStringLiteral("city")).toString(), QStringLiteral("Berkeley"));
    QCOMPARE(column(*db, QStringLiteral("900-00-0009"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
}

void TestAdoKeyset::deleteRemovesTheCurrentRow() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = authorById(cn, QStringLiteral("395-08-8814"));
    // The select is by primary key, so the loop body runs once.
    while (!rs.Eof()) {
        rs.Delete(adAffectCurrent);
        // Delete does not move on: the recordset still stands on the deleted row, and reading a
        // value there throws. MoveNext is what leaves it.
        QVERIFY_THROWS_EXCEPTION(sql::Error, rs.Fields(QStringLiteral("au_id")).Value());
        rs.MoveNext();
    }
    QCOMPARE(column(*db, QStringLiteral("395-08-8814"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
}

void TestAdoKeyset::batchSendsAllChangesOrNone() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    QString refusedId;
    // Sets state to ZZ in every row but number `refused`, counted from 0, which gets refusedState
    // instead. Passing -1 matches no row, so all of them get ZZ. A failing QCOMPARE in here
    // returns from the lambda, not from the test.
    auto editAll = [&](int refused, const QString& refusedState) {
        Recordset rs;
        rs.Open(QStringLiteral("authors"), cn, adOpenKeyset, adLockBatchOptimistic, adCmdTable);
        int n = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++n) {
            if (n == refused)
                refusedId = rs.Fields(QStringLiteral("au_id")).Value().toString();
            rs.Fields(QStringLiteral("state"))
                .SetValue(n == refused ? refusedState : QStringLiteral("ZZ"));
        }
        // All rows have been edited by now, yet this one still has its old state in the table:
        // walking over edited rows sends nothing.
        QCOMPARE(column(*db, QStringLiteral("102-45-7731"), QStringLiteral("state")).toString(), QStringLiteral("CA"));
        rs.UpdateBatch(adAffectAll);
    };
    // A value too long for its column makes one row fail, the last or one amid rows written
    // alike: nothing of the batch lands, and the row is named.
    for (const int refused : {25, 12}) {
        // The 26 rows are numbered 0 to 25, so 25 is the last row and 12 has rows both before and
        // after it. The exception passes out of the lambda, which also releases the recordset and
        // the changes it still held.
        QVERIFY_THROWS_EXCEPTION(sql::Error, editAll(refused, QStringLiteral("TOO LONG")));
        // More than one entry is expected because the message that names the row comes last, after
        // at least one other about the same failure. The id it must name was noted in refusedId
        // during the walk.
        QVERIFY(cn.Errors().Count() > 1);
        const QString last = cn.Errors().Item(cn.Errors().Count() - 1).Description();
        QVERIFY2(last.startsWith(
                     QStringLiteral("The batch update failed at the row of authors with au_id '%1'")
                         .arg(refusedId)),
                 qPrintable(last));
    }
    // Both failed runs set ZZ in 25 rows each, so a count of 0 shows that their valid rows were
    // held back too.
    Recordset rs = cn.Execute(QStringLiteral("select count(*) from authors where state = 'ZZ'"));
    QCOMPARE(rs.Fields(0).Value().toInt(), 0);
    // The same edit without a bad value, on the connection that has just failed twice: all 26 rows
    // land, so the earlier failures left nothing behind that blocks it.
    editAll(-1, {});
    Recordset after = cn.Execute(QStringLiteral("select count(*) from authors where state = 'ZZ'"));
    QCOMPARE(after.Fields(0).Value().toInt(), 26);
}

void TestAdoKeyset::batchOverARowChangedOrDeletedElsewhereNamesItAndWritesNothing_data() {
    QTest::addColumn<QString>("behindItsBack");
    QTest::addColumn<QString>("zipAfter");
    // The other user changes zip while the batch sets city. The row must be refused all the same,
    // so the check covers more than the columns being written.
    QTest::newRow("changed") << QStringLiteral("update authors set zip = '00000' where au_id = '389-67-2230'")
                             << QStringLiteral("00000");
    QTest::newRow("deleted") << QStringLiteral("delete from authors where au_id = '389-67-2230'") << QString();
}

void TestAdoKeyset::batchOverARowChangedOrDeletedElsewhereNamesItAndWritesNothing() {
    QFETCH(QString, behindItsBack);
    QFETCH(QString, zipAfter);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = batchOver(cn, QStringLiteral("authors"));
    for (; !rs.Eof(); rs.MoveNext())
        rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Batch"));
    // Walked to the end, the batch holds nothing of the database: another connection writes.
    db->execute(behindItsBack);
    try {
        rs.UpdateBatch(adAffectAll);
        QFAIL("the batch overwrote a row it did not read");
    } catch (const sql::Error& error) {
        // The first record carries the number for a row that cannot be found, as with a single
        // update; the text of the whole error must also name the row and say that nothing was
        // written.
        QCOMPARE(error.first().number, sql::status::kCantLocateRow);
        QVERIFY2(error.text().contains(QStringLiteral("The row of authors with au_id '389-67-2230' was "
                                                      "changed or deleted by another user")),
                 qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("no change of the batch was written")),
                 qPrintable(error.text()));
    }
    // The other authors were unchanged and could have been written, so 0 shows that one refused
    // row holds back the entire batch.
    QCOMPARE(count(*db, QStringLiteral("city = 'Batch'")), 0);
    // A null zipAfter stands for the deleted case and is turned into the marker that column()
    // returns for a missing row.
    QCOMPARE(column(*db, QStringLiteral("389-67-2230"), QStringLiteral("zip")).toString(),
             zipAfter.isNull() ? QStringLiteral("<no row>") : zipAfter);
}

// Sends a batch in the middle of a walk and then carries on with the same recordset. The 26 rows
// split into 3 sent first and 23 sent at the end, and the walk must neither skip nor repeat a row
// across the break.
void TestAdoKeyset::batchSentBeforeTheEndOfTheWalk() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    // The comparison uses id and last name, two columns that no edit in this test touches, so the
    // list taken now still holds at the end.
    QStringList stored;
    for (const QVariantList& row : db->query(QStringLiteral("select au_id, au_lname from authors")))
        stored.append(row[0].toString() + u' ' + row[1].toString());
    Recordset rs = batchOver(cn, QStringLiteral("authors"));
    QStringList walked;
    // Reads the row before editing it, then moves on; the MoveNext leaves the edit waiting in the
    // batch.
    const auto walkOne = [&](const QString& column, const QString& value) {
        walked.append(rs.Fields(QStringLiteral("au_id")).Value().toString() + u' ' +
                      rs.Fields(QStringLiteral("au_lname")).Value().toString());
        rs.Fields(column).SetValue(value);
        rs.MoveNext();
    };
    for (int i = 0; i < 3; ++i)
        walkOne(QStringLiteral("city"), QStringLiteral("First"));
    // The recordset stands on the fourth row here, not at the end, and has to keep its place
    // through the send.
    rs.UpdateBatch(adAffectAll);
    QCOMPARE(count(*db, QStringLiteral("city = 'First'")), 3);

    // The rest of the walk reads its rows by key, as they are now.
    db->execute(QStringLiteral("update authors set zip = '11111' where au_id = '395-08-8814'"));
    // This relies on 395-08-8814 not being among the three rows already walked. Were it one of
    // them, the loop below would not meet it and zipSeen would stay empty.
    QString zipSeen;
    while (!rs.Eof()) {
        if (rs.Fields(QStringLiteral("au_id")).Value().toString() == QStringLiteral("395-08-8814"))
            zipSeen = rs.Fields(QStringLiteral("zip")).Value().toString();
        walkOne(QStringLiteral("state"), QStringLiteral("ZZ"));
    }
    // The second send carries the changes made since the first: 23 rows get ZZ, and the three sent
    // before keep their state.
    rs.UpdateBatch(adAffectAll);
    QCOMPARE(zipSeen, QStringLiteral("11111"));
    QCOMPARE(count(*db, QStringLiteral("state = 'ZZ'")), 23);
    // The row changed by the other connection is accepted this time, because the walk read it
    // after that change. Its new zip must survive the batch's write of state.
    QCOMPARE(count(*db, QStringLiteral("zip = '11111'")), 1);
    // The query has no order by, so both lists are sorted and the comparison is about which rows
    // were seen, not in what order.
    stored.sort();
    walked.sort();
    QCOMPARE(walked, stored);
}

// Rows of every kind of key. The rows that one statement writes go to the engine together:
// each keeps its own value, whatever the others hold.
void TestAdoKeyset::batchWritesRowsOfEveryKind_data() {
    QTest::addColumn<QString>("table");
    // The table's primary key columns; their values joined with | identify a row in the test's
    // maps.
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariantList>("values");  // row n gets values[n % size]
    const QStringList auId{QStringLiteral("au_id")};
    QTest::newRow("text key") << QStringLiteral("publishers")
                              << QStringList{QStringLiteral("pub_id")} << QStringLiteral("pub_name")
                              << QVariantList{QStringLiteral("Ink; \"Quoted\" & O'Hara")};
    QTest::newRow("integer key") << QStringLiteral("Accounts")
                                 << QStringList{QStringLiteral("AccountId")}
                                 << QStringLiteral("Name")
                                 << QVariantList{QStringLiteral("Zoë Þórsdóttir")};
    QTest::newRow("two-column key")
        << QStringLiteral("titleauthor")
        << QStringList{QStringLiteral("au_id"), QStringLiteral("title_id")}
        << QStringLiteral("royaltyper") << QVariantList{qint64(55)};
    // A long text, a NULL and a single letter outside ASCII alternate, so neighbouring rows differ
    // in length and in having a value at all.
    QTest::newRow("texts and NULLs")
        << QStringLiteral("authors") << auId << QStringLiteral("address")
        << QVariantList{QStringLiteral("1 Long Lane"), QVariant(), QStringLiteral("Ö")};
    // An integer and a text alternate in a text column. Treated as a number, 02138 would lose its
    // leading zero; the integer 94105 must come back as the same digits.
    QTest::newRow("numbers among texts")
        << QStringLiteral("authors") << auId << QStringLiteral("zip")
        << QVariantList{qint64(94105), QStringLiteral("02138")};
    // The amounts have one, two and no decimal places. Written together, 7.25 must not be cut to
    // the single place of 10.5.
    QTest::newRow("amounts of different places")
        << QStringLiteral("Accounts") << QStringList{QStringLiteral("AccountId")}
        << QStringLiteral("Balance")
        << QVariantList{QVariant::fromValue(*sql::Currency::parse(u"10.5")),
                        QVariant::fromValue(*sql::Currency::parse(u"7.25")),
                        QVariant::fromValue(*sql::Currency::parse(u"1000"))};
}

// Notes what each row should hold while walking, sends the batch, then builds the same map from
// the table. Both sides pass through textOf, so amounts, integers and texts are compared in one
// form.
void TestAdoKeyset::batchWritesRowsOfEveryKind() {
    QFETCH(QString, table);
    QFETCH(QStringList, key);
    QFETCH(QString, column);
    QFETCH(QVariantList, values);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = batchOver(cn, table);
    QMap<QString, QString> expected;  // by the row's key
    for (int n = 0; !rs.Eof(); rs.MoveNext(), ++n) {
        QStringList keyTexts;
        for (const QString& name : key) keyTexts.append(textOf(rs.Fields(name).Value()));
        // The values are dealt out in turn: with three of them, rows 0, 1, 2 and 3 get values 0,
        // 1, 2 and 0.
        const QVariant value = values[n % values.size()];
        expected.insert(keyTexts.join(u'|'), textOf(value));
        rs.Fields(column).SetValue(value);
    }
    rs.UpdateBatch(adAffectAll);
    QMap<QString, QString> stored;
    // The select puts the edited column first and the key columns after it, so takeFirst yields
    // the value and leaves the key. The row is copied by the loop because takeFirst changes it.
    for (QVariantList row :
         db->query(QStringLiteral("select %1, %2 from %3").arg(column, key.join(u','), table))) {
        const QString value = textOf(row.takeFirst());
        QStringList keyTexts;
        for (const QVariant& part : row) keyTexts.append(textOf(part));
        stored.insert(keyTexts.join(u'|'), value);
    }
    // The table must have more rows than there are values. Otherwise the turn would not come
    // round, and with an empty table the two maps would match without testing anything.
    QVERIFY(expected.size() > values.size());
    QCOMPARE(stored, expected);
}

// The engine refuses the rows sent together, and then not the same rows sent one at a time to
// find the one refused (a passing failure): the batch still writes nothing, and says so.
void TestAdoKeyset::batchRefusedOnlyOnceWritesNothing() {
    PUBS_TEST_DATABASE(db);
    const auto faults = testing::FaultInjectingDriver::install(*db);
    sql::ConnectInfo info = db->connectInfo();
    // Naming the fault driver as provider sends the connection's statements through it; the rest
    // of the connect info still points at the same database.
    info.provider = testing::FaultInjectingDriver::kProvider;
    Connection cn;
    cn.Open(connection_text::build(info));
    Recordset rs = batchOver(cn, QStringLiteral("authors"));
    for (; !rs.Eof(); rs.MoveNext())
        rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Passing"));
    const QRegularExpression update(QStringLiteral("^UPDATE authors"));
    // From here a statement that starts with UPDATE authors fails with the given message, which
    // stands in for an error of the engine.
    faults->failStatements(
        update, testing::Faults::providerError({{1, QStringLiteral("deadlock detected")}}));
    int prepared = 0;
    // Counts the matching statements and lifts the fault at the second. The first attempt, with
    // the rows together, is refused; the repeat that looks for the guilty row meets no fault.
    faults->interceptStatements(update, [&] {
        if (++prepared == 2)
            faults->disarm();
    });
    try {
        rs.UpdateBatch(adAffectAll);
        QFAIL("the batch was sent");
    } catch (const sql::Error& error) {
        // The error of the first attempt is the one reported, although the repeat went through.
        // The closing message names no row, since the repeat found none to blame.
        QCOMPARE(error.first().description, QStringLiteral("deadlock detected"));
        QCOMPARE(error.records().last().description,
                 QStringLiteral("The batch update failed; no change of the batch was written."));
    }
    QCOMPARE(prepared, 2);
    // The updates of the repeat succeeded one by one and must be undone as well, or the batch
    // would have been written after reporting failure.
    QCOMPARE(count(*db, QStringLiteral("city = 'Passing'")), 0);
}

// A walk reads each value of each row as it is, in any order and however often, while the
// driver fetches only the keys with every row.
void TestAdoKeyset::walkReadsEveryValueOfEveryRow_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("lock");
    // Three tables with two locks each give six cases, tagged for example "authors, batch".
    for (const char* table : {"authors", "titles", "Accounts"}) {
        QTest::addRow("%s, batch", table)
            << QString::fromLatin1(table) << int(adLockBatchOptimistic);
        QTest::addRow("%s, optimistic", table)
            << QString::fromLatin1(table) << int(adLockOptimistic);
    }
}

void TestAdoKeyset::walkReadsEveryValueOfEveryRow() {
    QFETCH(QString, table);
    QFETCH(int, lock);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    // Each value is written with its type name, as value/type, so a value that comes back as a
    // different type fails even where its text looks the same.
    const auto rowText = [](const QVariantList& row) {
        QStringList texts;
        for (const QVariant& value : row)
            texts.append(textOf(value) + u'/' + QString::fromLatin1(value.typeName()));
        return texts.join(u'|');
    };
    QStringList stored;
    for (const QVariantList& row : db->query(QStringLiteral("select * from %1").arg(table)))
        stored.append(rowText(row));
    Recordset rs;
    rs.Open(table, cn, adOpenKeyset, LockTypeEnum(lock), adCmdTable);
    QStringList walked;
    for (; !rs.Eof(); rs.MoveNext()) {
        QVariantList row;
        // Columns are read from last to first and put at the front of the list, which restores
        // table order for the comparison. Reading the same field again on the next line must give
        // the same value, so a read may not use it up.
        for (int c = rs.FieldCount() - 1; c >= 0; --c) {
            row.prepend(rs.Fields(c).Value());
            QCOMPARE(rs.Fields(c).Value(), row.front());
        }
        walked.append(rowText(row));
    }
    stored.sort();
    walked.sort();
    QCOMPARE(walked, stored);
}

void TestAdoKeyset::batchAddsAndDeletesRows() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = batchOver(cn, QStringLiteral("authors"));
    // Stops on the row to delete. The loop has no Eof test and counts on this id being in the
    // seeded table.
    while (rs.Fields(QStringLiteral("au_id")).Value().toString() != QStringLiteral("378-23-4479"))
        rs.MoveNext();
    rs.Delete(adAffectCurrent);
    // Added before the walk's end: the new row comes after every row of the table.
    rs.AddNew();
    rs.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("900-00-0003"));
    rs.Fields(QStringLiteral("au_lname")).SetValue(QStringLiteral("Nováková"));
    rs.Fields(QStringLiteral("au_fname")).SetValue(QStringLiteral("Eva"));
    rs.Fields(QStringLiteral("contract")).SetValue(false);
    // With a batch lock, Update only adds the finished row to the batch; the checks below still
    // find the table unchanged.
    rs.Update();
    rs.MoveNext();
    // One step from the added row reaches the end, although the walk had stopped part of the way
    // through the table.
    QVERIFY(rs.Eof());
    QCOMPARE(column(*db, QStringLiteral("900-00-0003"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
    QVERIFY(column(*db, QStringLiteral("378-23-4479"), QStringLiteral("au_id")).isValid());
    rs.UpdateBatch(adAffectAll);
    QCOMPARE(column(*db, QStringLiteral("900-00-0003"), QStringLiteral("au_lname")).toString(), QStringLiteral("Nováková"));
    // Phone was not set, so the insert has to leave the column out for its default, UNKNOWN, to
    // apply. An explicit NULL would take the place of the default.
    QCOMPARE(column(*db, QStringLiteral("900-00-0003"), QStringLiteral("phone")).toString(), QStringLiteral("UNKNOWN"));
    QCOMPARE(column(*db, QStringLiteral("378-23-4479"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
    // One row deleted and one added leave the total at 26; the condition 1 = 1 counts the whole
    // table.
    QCOMPARE(count(*db, QStringLiteral("1 = 1")), 26);
}

void TestAdoKeyset::batchSendsAllOrNothingElse() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = batchOver(cn, QStringLiteral("authors"));
    rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Only"));
    rs.MoveNext();
    rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Only"));
    // Sending the current row alone is refused. The refusal must keep the pending changes, because
    // the adAffectAll call further down still has to write both rows.
    QVERIFY_THROWS_EXCEPTION(sql::Error, rs.UpdateBatch(adAffectCurrent));
    QCOMPARE(count(*db, QStringLiteral("city = 'Only'")), 0);
    // The second row was edited but not left, so UpdateBatch must take in the open edit along with
    // the waiting one to reach 2.
    rs.UpdateBatch(adAffectAll);
    QCOMPARE(count(*db, QStringLiteral("city = 'Only'")), 2);
}

void TestAdoKeyset::tableExecutedIsReadOnly() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = cn.Execute(QStringLiteral("authors"), nullptr, adCmdTable);
    QVERIFY(!rs.Eof());
    QVERIFY_THROWS_EXCEPTION(sql::Error, rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("No")));
    QVERIFY_THROWS_EXCEPTION(sql::Error, rs.UpdateBatch(adAffectAll));
    int rows = 0;
    // The refused calls above must neither move nor close the recordset: the walk still counts all
    // 26 rows from the first.
    for (; !rs.Eof(); rs.MoveNext()) ++rows;
    QCOMPARE(rows, 26);
    QCOMPARE(count(*db, QStringLiteral("city = 'No'")), 0);
}

namespace {

// Whether a second connection could lock account `id` now. On SQLite a lock is the database's
// write lock; the probe does not wait for it.
bool lockedElsewhere(const testing::TestDatabase& db, int id) {
    auto other = db.openDriver();
    try {
        if (db.engine() == testing::TestEngine::SQLite) {
            // With no busy timeout a held lock makes the next step fail at once, where a wait
            // would stall the test. The account id plays no part on this engine.
            other->prepare(QStringLiteral("PRAGMA busy_timeout = 0"))->execute();
            // Starting a write transaction asks for the database's write lock, so it fails while
            // another connection holds it. The rollback gives the lock back at once, so that the
            // probe does not block the recordset under test.
            other->beginTransaction(sql::TransactionKind::Write);
            other->rollback();
        } else {
            // NOWAIT makes the select fail straight away when another transaction has locked the
            // row.
            auto probe = other->prepare(
                QStringLiteral("SELECT Balance FROM Accounts WHERE AccountId = ? FOR UPDATE NOWAIT"));
            probe->bind(0, id, sql::ParamType::Integer);
            probe->execute();
        }
        return false;
    } catch (const sql::Error&) {
        // Any sql::Error from the probe counts as locked.
        return true;
    }
}

}  // namespace

void TestAdoKeyset::pessimisticRowIsLockedUntilTheTransactionEnds_data() {
    QTest::addColumn<bool>("callersTransaction");
    QTest::newRow("in the caller's transaction") << true;
    QTest::newRow("outside a transaction") << false;
}

// In a transaction the row is locked from the moment it is current, so the balance read is the
// one the edit replaces; outside one the edit locks it in a transaction of its own until Update.
void TestAdoKeyset::pessimisticRowIsLockedUntilTheTransactionEnds() {
    QFETCH(bool, callersTransaction);
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    if (callersTransaction)
        cn.BeginTrans();
    Recordset rs;
    rs.Open(boundCommand(cn, QStringLiteral("select * from Accounts where AccountId = ?"), {2}),
            adOpenDynamic, adLockPessimistic);
    // The recordset is open but nothing is edited. Within the caller's transaction the row is
    // locked already; outside one it is still free, so the expected answer is the flag itself.
    QCOMPARE(lockedElsewhere(*db, 2), callersTransaction);
    Field balance = rs.Fields(QStringLiteral("Balance"));
    const sql::Currency before = balance.Value().value<sql::Currency>();
    QCOMPARE(before, sql::Currency::fromCents(4250));
    balance.SetValue(QVariant::fromValue(before + sql::Currency::fromCents(1)));
    // The first SetValue begins the edit, and from here the row is locked in both cases.
    QVERIFY(lockedElsewhere(*db, 2));
    rs.Update();
    // Outside a transaction Update ends the one that the edit opened, and the lock goes with it.
    // In the caller's transaction the lock stays until CommitTrans.
    QCOMPARE(lockedElsewhere(*db, 2), callersTransaction);
    if (callersTransaction)
        cn.CommitTrans();
    QVERIFY(!lockedElsewhere(*db, 2));
    // 4250 cents plus the one added make 4251.
    QCOMPARE(db->query(QStringLiteral("select Balance from Accounts where AccountId = 2")).first().first(),
             QVariant::fromValue(sql::Currency::fromCents(4251)));

    // An edit given up ends the lock and writes nothing.
    rs.Fields(QStringLiteral("Name")).SetValue(QStringLiteral("Not kept"));
    rs.CancelUpdate();
    if (!callersTransaction)
        QVERIFY(!lockedElsewhere(*db, 2));
    QCOMPARE(db->query(QStringLiteral("select Name from Accounts where AccountId = 2")).first().first(),
             QVariant(QStringLiteral("Bob Baker")));
}

void TestAdoKeyset::joinsAreRefused() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs;
    // A row of a join belongs to two tables, so there is no single primary key to write it by. The
    // refusal must come from Open, before a program has edits to lose.
    QVERIFY_THROWS_EXCEPTION(sql::Error,
        rs.Open(QStringLiteral("select * from authors a join titleauthor t on a.au_id = t.au_id"), cn,
                adOpenKeyset, adLockOptimistic, adCmdText));
}

// Supplies a main that runs the slots without a GUI application. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAdoKeyset)
#include "tst_ado_keyset.moc"
