#include "contracts/ado/bound_command.h"
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "platform/sql/currency.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::ado;

// Updatable recordsets: written by primary key with bound values, optimistic checks that
// refuse to overwrite someone else's change, batches that land whole or not at all.
class TestAdoKeyset : public QObject {
    Q_OBJECT

private:
    static Connection open(const testing::TestDatabase& db) {
        Connection cn;
        cn.Open(connection_text::build(db.connectInfo()));
        return cn;
    }
    static Recordset authorById(Connection& cn, const QString& id, LockTypeEnum lock = adLockOptimistic) {
        Command select;
        select.SetActiveConnection(cn);
        select.SetCommandText(QStringLiteral("select * from authors where au_id = ?"));
        select.Parameters().Append(select.CreateParameter({}, adVarChar, adParamInput, 11, id));
        Recordset rs;
        rs.Open(select, adOpenKeyset, lock);
        return rs;
    }
    static QVariant column(const testing::TestDatabase& db, const QString& id, const QString& name) {
        auto driver = db.openDriver();
        auto st = driver->prepare(QStringLiteral("select %1 from authors where au_id = ?").arg(name));
        st->bind(0, id, sql::ParamType::Text);
        st->execute();
        return st->fetch() ? st->value(0) : QVariant(QStringLiteral("<no row>"));
    }

private Q_SLOTS:
    void addNewWritesTheRowAtUpdate();
    void editChangesTheKeyItself();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data();
    void updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing();
    void releasingWithPendingChangesWritesNothing();
    void deleteRemovesTheCurrentRow();
    void batchSendsAllChangesOrNone();
    void pessimisticRowIsLockedUntilTheTransactionEnds_data();
    void pessimisticRowIsLockedUntilTheTransactionEnds();
    void joinsAreRefused();
};

void TestAdoKeyset::addNewWritesTheRowAtUpdate() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = authorById(cn, QStringLiteral("900-11-2222"));
    QVERIFY(rs.Eof());
    rs.AddNew();
    rs.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("900-11-2222"));
    rs.Fields(QStringLiteral("au_fname")).SetValue(QStringLiteral("Ann"));
    rs.Fields(QStringLiteral("au_lname")).SetValue(QStringLiteral("O'Able; \"x\""));
    rs.Fields(QStringLiteral("phone")).SetValue(QStringLiteral("555"));
    rs.Fields(QStringLiteral("contract")).SetValue(true);
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
    rs.Update();
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("au_lname")).toString(), QStringLiteral("O'Able; \"x\""));
    QCOMPARE(column(*db, QStringLiteral("900-11-2222"), QStringLiteral("contract")), QVariant(true));
    QCOMPARE(rs.Fields(QStringLiteral("au_fname")).Value().toString(), QStringLiteral("Ann"));
}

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
    again.Update();
    again.Fields(QStringLiteral("zip")).SetValue(QStringLiteral("03000"));
    again.Update();
    QCOMPARE(column(*db, QStringLiteral("378-23-0000"), QStringLiteral("zip")).toString(), QStringLiteral("03000"));
}

void TestAdoKeyset::updateOfARowChangedOrDeletedElsewhereFailsAndWritesNothing_data() {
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
    db->execute(behindItsBack);
    rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Mine"));
    try {
        rs.Update();
        QFAIL("the update overwrote a row it did not read");
    } catch (const sql::Error& error) {
        QCOMPARE(error.first().number, sql::status::kCantLocateRow);
    }
    QCOMPARE(column(*db, QStringLiteral("389-67-2230"), QStringLiteral("city")), cityAfter);
}

void TestAdoKeyset::releasingWithPendingChangesWritesNothing() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    {
        Recordset rs = authorById(cn, QStringLiteral("102-45-7731"));
        rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Nowhere"));
        Recordset added = authorById(cn, QStringLiteral("900-00-0009"));
        added.AddNew();
        added.Fields(QStringLiteral("au_id")).SetValue(QStringLiteral("900-00-0009"));
    }
    QCOMPARE(column(*db, QStringLiteral("102-45-7731"), QStringLiteral("city")).toString(), QStringLiteral("Berkeley"));
    QCOMPARE(column(*db, QStringLiteral("900-00-0009"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
}

void TestAdoKeyset::deleteRemovesTheCurrentRow() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    Recordset rs = authorById(cn, QStringLiteral("395-08-8814"));
    while (!rs.Eof()) {
        rs.Delete(adAffectCurrent);
        QVERIFY_THROWS_EXCEPTION(sql::Error, rs.Fields(QStringLiteral("au_id")).Value());
        rs.MoveNext();
    }
    QCOMPARE(column(*db, QStringLiteral("395-08-8814"), QStringLiteral("au_id")).toString(), QStringLiteral("<no row>"));
}

void TestAdoKeyset::batchSendsAllChangesOrNone() {
    PUBS_TEST_DATABASE(db);
    Connection cn = open(*db);
    auto editAll = [&](const QString& lastState) {
        Recordset rs;
        rs.Open(QStringLiteral("authors"), cn, adOpenKeyset, adLockBatchOptimistic, adCmdTable);
        int n = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++n)
            rs.Fields(QStringLiteral("state")).SetValue(n == 25 ? lastState : QStringLiteral("ZZ"));
        QCOMPARE(column(*db, QStringLiteral("102-45-7731"), QStringLiteral("state")).toString(), QStringLiteral("CA"));
        rs.UpdateBatch(adAffectAll);
    };
    // A value too long for its column makes the last row fail: nothing of the batch lands.
    QVERIFY_THROWS_EXCEPTION(sql::Error, editAll(QStringLiteral("TOO LONG")));
    QVERIFY(cn.Errors().Count() > 0);
    Recordset rs = cn.Execute(QStringLiteral("select count(*) from authors where state = 'ZZ'"));
    QCOMPARE(rs.Fields(0).Value().toInt(), 0);
    editAll(QStringLiteral("ZZ"));
    Recordset after = cn.Execute(QStringLiteral("select count(*) from authors where state = 'ZZ'"));
    QCOMPARE(after.Fields(0).Value().toInt(), 26);
}

namespace {

// Whether a second connection could lock account `id` now. On SQLite a lock is the database's
// write lock; the probe does not wait for it.
bool lockedElsewhere(const testing::TestDatabase& db, int id) {
    auto other = db.openDriver();
    try {
        if (db.engine() == testing::TestEngine::SQLite) {
            other->prepare(QStringLiteral("PRAGMA busy_timeout = 0"))->execute();
            other->beginTransaction(sql::TransactionKind::Write);
            other->rollback();
        } else {
            auto probe = other->prepare(
                QStringLiteral("SELECT Balance FROM Accounts WHERE AccountId = ? FOR UPDATE NOWAIT"));
            probe->bind(0, id, sql::ParamType::Integer);
            probe->execute();
        }
        return false;
    } catch (const sql::Error&) {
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
    QCOMPARE(lockedElsewhere(*db, 2), callersTransaction);
    Field balance = rs.Fields(QStringLiteral("Balance"));
    const sql::Currency before = balance.Value().value<sql::Currency>();
    QCOMPARE(before, sql::Currency::fromCents(4250));
    balance.SetValue(QVariant::fromValue(before + sql::Currency::fromCents(1)));
    QVERIFY(lockedElsewhere(*db, 2));
    rs.Update();
    QCOMPARE(lockedElsewhere(*db, 2), callersTransaction);
    if (callersTransaction)
        cn.CommitTrans();
    QVERIFY(!lockedElsewhere(*db, 2));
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
    QVERIFY_THROWS_EXCEPTION(sql::Error,
        rs.Open(QStringLiteral("select * from authors a join titleauthor t on a.au_id = t.au_id"), cn,
                adOpenKeyset, adLockOptimistic, adCmdText));
}

QTEST_GUILESS_MAIN(TestAdoKeyset)
#include "tst_ado_keyset.moc"
