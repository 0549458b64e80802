#include "contracts/ado/bound_command.h"
#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_engine.h"
#include "contracts/rdo/rdo_resultset.h"
#include "platform/sql/currency.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

#include <optional>
#include <thread>

using namespace pubs;

namespace {

// Sample authors and publishers.
const QString kYellowhorse = QStringLiteral("389-67-2230");
const QString kWhitcombe = QStringLiteral("378-23-4479");
const QString kAshby = QStringLiteral("102-45-7731");
const QString kFiveRivers = QStringLiteral("1622");
const QString kScriveners = QStringLiteral("9952");

ado::Connection open(const testing::TestDatabase& db) {
    ado::Connection cn;
    cn.Open(connection_text::build(db.connectInfo()));
    return cn;
}

// Optimistic locking leaves the row free while it is edited, so a conflict shows only at Update.
ado::Recordset authorById(ado::Connection& cn, const QString& id) {
    ado::Command select;
    select.SetActiveConnection(cn);
    select.SetCommandText(QStringLiteral("select * from authors where au_id = ?"));
    // The single marker is bound by position, so the parameter needs no name. 11 is the length of
    // an id such as 389-67-2230.
    select.Parameters().Append(select.CreateParameter({}, ado::adVarChar, ado::adParamInput, 11, id));
    ado::Recordset rs;
    rs.Open(select, ado::adOpenKeyset, ado::adLockOptimistic);
    return rs;
}

// A batch over every author that sets `column` of the authors in `edits` to `value`, walked to
// its end unless `stopAt` names the author to stop on.
ado::Recordset batchEditing(ado::Connection& cn, const QStringList& edits, const QString& column,
                            const QString& value, const QString& stopAt = {}) {
    ado::Recordset rs;
    // The table is opened by its name. With batch locking the changes stay in the recordset until
    // UpdateBatch sends them, so the walk itself writes nothing.
    rs.Open(QStringLiteral("authors"), cn, ado::adOpenKeyset, ado::adLockBatchOptimistic, ado::adCmdTable);
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString id = rs.Fields(QStringLiteral("au_id")).Value().toString();
        if (edits.contains(id))
            rs.Fields(column).SetValue(value);
        // Leaving before MoveNext keeps the cursor on this author, short of the end, with its
        // statement still open.
        if (id == stopAt)
            break;
    }
    return rs;
}

QString authorColumn(const testing::TestDatabase& db, const QString& id, const QString& column) {
    // A column name can't be bound as a parameter, so it goes into the text; the id is bound.
    const auto rows = db.query(QStringLiteral("select %1 from authors where au_id = ?").arg(column), {id});
    // A deleted author gives a marker text instead of an access to an empty list, so a test can
    // compare it like any other value.
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().first().toString();
}

// Expects the publisher to exist, since it takes the first row unchecked; no test here deletes
// one.
QString publisherColumn(const testing::TestDatabase& db, const QString& id, const QString& column) {
    return db.query(QStringLiteral("select %1 from publishers where pub_id = ?").arg(column), {id})
        .first()
        .first()
        .toString();
}

// The error `operation` threw, if any.
std::optional<sql::Error> failureOf(const std::function<void()>& operation) {
    // Only sql::Error is caught. Any other exception passes through and is not mistaken for a
    // refusal.
    try {
        operation();
    } catch (const sql::Error& error) {
        return error;
    }
    return std::nullopt;
}

// Accepts a missing error too, so it can be used in a failure message whichever way the check
// went.
QString textOf(const std::optional<sql::Error>& error) {
    return error ? error->text() : QString();
}

// In a transaction this call waits when another connection holds the row. Outside one it returns
// at once, and the wait comes with the first edit.
ado::Recordset pessimisticAccount(ado::Connection& cn, int id) {
    ado::Recordset rs;
    rs.Open(ado::boundCommand(cn, QStringLiteral("select * from Accounts where AccountId = ?"), {id}),
            ado::adOpenDynamic, ado::adLockPessimistic);
    return rs;
}

// Read as Currency and not as a double, so that cents add up and compare exactly.
sql::Currency balanceOf(const ado::Recordset& account) {
    return account.Fields(QStringLiteral("Balance")).Value().value<sql::Currency>();
}

// The sum is computed from the balance the recordset holds before SetValue runs, and nothing is
// written until Update. Where the first edit locks and reads the row again, an earlier edit must
// therefore have been made if another user may have changed the balance.
void addCent(ado::Recordset& account) {
    account.Fields(QStringLiteral("Balance")).SetValue(QVariant::fromValue(balanceOf(account) + sql::Currency::fromCents(1)));
}

// Writes a figure for the current data row, and only while no check has failed, so the figures
// count successes alone.
void record(const QString& what, const testing::TestDatabase& db) {
    if (!QTest::currentTestFailed())
        testing::recordFigure(QStringLiteral("Concurrency"),
                              QStringLiteral("%1: %2 (%3)").arg(what, QString::fromLatin1(QTest::currentDataTag()),
                                                                engineName(db.engine())),
                              1, 1);
}

}  // namespace

// Two connections at once through each kind of updatable cursor, as two users of one program
// would: each sees what its cursor promises. An optimistic recordset or result set writes a row
// only while it still holds what was read, a batch lands for all its rows or for none, and a
// pessimistic recordset holds its row, and the other waits for it.
class TestCursorConcurrency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void optimisticRecordsets_data();
    void optimisticRecordsets();
    void batchRecordsets_data();
    void batchRecordsets();
    void batchSentWhileAnotherIsWalked();
    void resultSetsByValues_data();
    void resultSetsByValues();
    void refusedUpdateShowsReadEditedAndStoredValues_data();
    void refusedUpdateShowsReadEditedAndStoredValues();
    void refusedEditResyncedIsWrittenOverTheStoredRow_data();
    void refusedEditResyncedIsWrittenOverTheStoredRow();
    void pessimisticRecordsets_data();
    void pessimisticRecordsets();
};

// The rows vary which author and column the second user changes and whether the first user updates
// or deletes.
void TestCursorConcurrency::optimisticRecordsets_data() {
    QTest::addColumn<QString>("secondAuthor");
    QTest::addColumn<QString>("secondColumn");
    QTest::addColumn<bool>("firstDeletes");
    QTest::addColumn<bool>("secondRefused");
    QTest::newRow("the same value of one author") << kYellowhorse << QStringLiteral("city") << false << true;
    // The first user changes only the city and the second only the zip, yet the second is refused:
    // the check covers values it read and not just the column it writes.
    QTest::newRow("another value of one author") << kYellowhorse << QStringLiteral("zip") << false << true;
    QTest::newRow("an author the other deleted") << kYellowhorse << QStringLiteral("city") << true << true;
    QTest::newRow("another author") << kWhitcombe << QStringLiteral("city") << false << false;
}

// The first user's write always stands; the second's lands only if its row is still as it was
// read.
void TestCursorConcurrency::optimisticRecordsets() {
    QFETCH(QString, secondAuthor);
    QFETCH(QString, secondColumn);
    QFETCH(bool, firstDeletes);
    QFETCH(bool, secondRefused);
    PUBS_TEST_DATABASE(db);
    ado::Connection one = open(*db);
    ado::Connection two = open(*db);
    ado::Recordset first = authorById(one, kYellowhorse);
    // Opened before the first user writes, so that it holds the old values.
    ado::Recordset second = authorById(two, secondAuthor);
    // Kept for the case where neither user's write reaches this column.
    const QString secondBefore = authorColumn(*db, secondAuthor, secondColumn);
    if (firstDeletes) {
        first.Delete(ado::adAffectCurrent);
    } else {
        first.Fields(QStringLiteral("city")).SetValue(QStringLiteral("First"));
        first.Update();
    }
    // The text fits both the city and the zip column, so one value serves every data row.
    second.Fields(secondColumn).SetValue(QStringLiteral("22222"));
    const auto refusal = failureOf([&] { second.Update(); });
    if (secondRefused) {
        QVERIFY(refusal);
        // A changed row and a deleted row give the same error, since in both cases no row matches
        // what was read.
        QCOMPARE(refusal->first().number, sql::status::kCantLocateRow);
        // Three outcomes of a refusal: no row after a delete, the first user's city if both
        // changed the city, and the old zip if the second user wanted the zip.
        QCOMPARE(authorColumn(*db, secondAuthor, secondColumn),
                 firstDeletes ? QStringLiteral("<no row>") : secondColumn == u"city" ? QStringLiteral("First") : secondBefore);
    } else {
        QVERIFY2(!refusal, qPrintable(textOf(refusal)));
        QCOMPARE(authorColumn(*db, secondAuthor, secondColumn), QStringLiteral("22222"));
    }
    if (!firstDeletes)
        QCOMPARE(authorColumn(*db, kYellowhorse, QStringLiteral("city")), QStringLiteral("First"));
    record(QStringLiteral("Two optimistic recordsets"), *db);
}

void TestCursorConcurrency::batchRecordsets_data() {
    QTest::addColumn<QStringList>("firstEdits");
    QTest::addColumn<QStringList>("secondEdits");
    QTest::addColumn<bool>("secondRefused");
    // Only one author is in both batches, but the second batch also holds an author nobody else
    // touched, which shows whether a batch can land in part.
    QTest::newRow("batches that share an author") << QStringList{kAshby, kYellowhorse}
                                                  << QStringList{kYellowhorse, kWhitcombe} << true;
    QTest::newRow("batches of other authors") << QStringList{kAshby} << QStringList{kWhitcombe} << false;
}

// Both recordsets collect their changes over the whole table before either is sent, so the second
// batch compares with values from before the first.
void TestCursorConcurrency::batchRecordsets() {
    QFETCH(QStringList, firstEdits);
    QFETCH(QStringList, secondEdits);
    QFETCH(bool, secondRefused);
    PUBS_TEST_DATABASE(db);
    ado::Connection one = open(*db);
    ado::Connection two = open(*db);
    ado::Recordset first = batchEditing(one, firstEdits, QStringLiteral("city"), QStringLiteral("First"));
    ado::Recordset second = batchEditing(two, secondEdits, QStringLiteral("city"), QStringLiteral("Second"));
    first.UpdateBatch(ado::adAffectAll);
    const auto refusal = failureOf([&] { second.UpdateBatch(ado::adAffectAll); });
    // Checked before looking at the refusal, because the first batch must stand in either case.
    for (const QString& id : firstEdits)
        QCOMPARE(authorColumn(*db, id, QStringLiteral("city")), QStringLiteral("First"));
    if (secondRefused) {
        QVERIFY(refusal);
        QCOMPARE(refusal->first().number, sql::status::kCantLocateRow);
        QVERIFY2(refusal->text().contains(QStringLiteral("no change of the batch was written")), qPrintable(textOf(refusal)));
        // Of the refused batch nothing lands, not even the author the first batch left alone.
        for (const QString& id : secondEdits)
            QVERIFY(authorColumn(*db, id, QStringLiteral("city")) != QStringLiteral("Second"));
    } else {
        QVERIFY2(!refusal, qPrintable(textOf(refusal)));
        for (const QString& id : secondEdits)
            QCOMPARE(authorColumn(*db, id, QStringLiteral("city")), QStringLiteral("Second"));
    }
    record(QStringLiteral("Two batch recordsets"), *db);
}

// A batch walk that has not reached its end keeps its statement open. On SQLite that holds a
// read lock on the file, so another connection's batch waits for it up to the busy timeout,
// then fails with a clear message and writes nothing; a server's rows are not locked by a read.
void TestCursorConcurrency::batchSentWhileAnotherIsWalked() {
    PUBS_TEST_DATABASE(db);
    const bool sqlite = db->engine() == testing::TestEngine::SQLite;
    ado::Connection one = open(*db);
    ado::Connection two = open(*db);
    // No edits, only a walk that stops on an author, so this connection keeps reading while the
    // other one writes.
    ado::Recordset walking = batchEditing(two, {}, QStringLiteral("city"), {}, kAshby);
    // Walked to its end, so that the only open statement is the other connection's.
    ado::Recordset first = batchEditing(one, {kWhitcombe}, QStringLiteral("city"), QStringLiteral("First"));
    const QString cityBefore = authorColumn(*db, kWhitcombe, QStringLiteral("city"));
    // Measures the refusal: an error before the busy timeout would mean that the writer had not
    // waited.
    QElapsedTimer waited;
    waited.start();
    const auto refusal = failureOf([&] { first.UpdateBatch(ado::adAffectAll); });
    if (sqlite) {
        QVERIFY(refusal);
        QVERIFY(waited.elapsed() >= sql::SqliteDriver::kBusyTimeoutMs);
        QVERIFY2(refusal->text().contains(QStringLiteral("another program holds the database")), qPrintable(textOf(refusal)));
        QCOMPARE(authorColumn(*db, kWhitcombe, QStringLiteral("city")), cityBefore);
        // The refused batch keeps its changes: sent again once the walk is over, it lands.
        while (!walking.Eof())
            walking.MoveNext();
        // Sent without setting the value again. It must not throw now that the read lock is gone.
        first.UpdateBatch(ado::adAffectAll);
    } else {
        QVERIFY2(!refusal, qPrintable(textOf(refusal)));
    }
    // Both paths meet here: sent at once or on the second try, the batch has landed.
    QCOMPARE(authorColumn(*db, kWhitcombe, QStringLiteral("city")), QStringLiteral("First"));
    testing::recordFigure(QStringLiteral("Concurrency"),
                          QStringLiteral("A batch sent while another connection walks one (%1)").arg(engineName(db->engine())),
                          1, QTest::currentTestFailed() ? 0 : 1,
                          sqlite ? QStringLiteral("waited %1 ms, refused with a clear message, sent whole once the walk ended")
                                       .arg(waited.elapsed())
                                 : QStringLiteral("sent at once"));
}

void TestCursorConcurrency::resultSetsByValues_data() {
    QTest::addColumn<QString>("secondPublisher");
    QTest::addColumn<bool>("secondRefused");
    QTest::newRow("another value of one publisher") << kFiveRivers << true;
    QTest::newRow("another publisher") << kScriveners << false;
}

// The RDO counterpart of the optimistic test: the second user changes the city after the first has
// changed the name.
void TestCursorConcurrency::resultSetsByValues() {
    QFETCH(QString, secondPublisher);
    QFETCH(bool, secondRefused);
    PUBS_TEST_DATABASE(db);
    // Has to come before the connections, which are opened by the data source name and not by a
    // connection text.
    db->defineDataSource();
    const auto publisher = [](rdo::rdoConnection& cn, const QString& id) {
        // pub_name is selected although the second user never writes it. With rdConcurValues an
        // update compares the values read, so a changed name can be noticed only if it is in the
        // list.
        return cn.OpenResultset(QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers "
                                               "WHERE pub_id = '%1'").arg(id),
                                rdo::rdOpenKeyset, rdo::rdConcurValues);
    };
    rdo::rdoConnection one = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
    rdo::rdoConnection two = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
    rdo::rdoResultset first = publisher(one, kFiveRivers);
    rdo::rdoResultset second = publisher(two, secondPublisher);
    const QString cityBefore = publisherColumn(*db, secondPublisher, QStringLiteral("city"));
    // A result set takes new values only between Edit and Update.
    first.Edit();
    first.rdoColumns(QStringLiteral("pub_name")).SetValue(QStringLiteral("First Rivers"));
    first.Update();
    second.Edit();
    second.rdoColumns(QStringLiteral("city")).SetValue(QStringLiteral("Second"));
    const auto refusal = failureOf([&] { second.Update(); });
    QCOMPARE(publisherColumn(*db, kFiveRivers, QStringLiteral("pub_name")), QStringLiteral("First Rivers"));
    if (secondRefused) {
        QVERIFY(refusal);
        QCOMPARE(refusal->first().number, sql::status::kCantLocateRow);
        // A refused Update leaves the edit open, so the program still has its change and can
        // decide what to do with it.
        QCOMPARE(second.EditMode(), rdo::rdEditInProgress);
        QCOMPARE(publisherColumn(*db, secondPublisher, QStringLiteral("city")), cityBefore);
    } else {
        QVERIFY2(!refusal, qPrintable(textOf(refusal)));
        QCOMPARE(publisherColumn(*db, secondPublisher, QStringLiteral("city")), QStringLiteral("Second"));
    }
    record(QStringLiteral("Two result sets by values"), *db);
}

// What another user did to the row between this recordset's read and its Update, and what the
// refused Update then leaves to decide on: the city as read, as edited and as stored now, and
// the zip, which the edit left alone.
void TestCursorConcurrency::refusedUpdateShowsReadEditedAndStoredValues_data() {
    QTest::addColumn<QString>("theirs");  // a statement on the author's row
    QTest::addColumn<long>("status");
    QTest::addColumn<QVariant>("storedCity");
    QTest::addColumn<QVariant>("storedZip");
    const long refused = ado::adRecConcurrencyViolation;
    QTest::newRow("the edited value changed")
        << QStringLiteral("update authors set city = 'Theirs' where au_id = ?") << refused
        << QVariant(QStringLiteral("Theirs")) << QVariant(QStringLiteral("85004"));
    QTest::newRow("another value changed")
        << QStringLiteral("update authors set zip = '99999' where au_id = ?") << refused
        << QVariant(QStringLiteral("Phoenix")) << QVariant(QStringLiteral("99999"));
    QTest::newRow("the row deleted") << QStringLiteral("delete from authors where au_id = ?")
                                     << long(refused | ado::adRecDBDeleted) << QVariant() << QVariant();
}

void TestCursorConcurrency::refusedUpdateShowsReadEditedAndStoredValues() {
    QFETCH(QString, theirs);
    QFETCH(long, status);
    QFETCH(QVariant, storedCity);
    QFETCH(QVariant, storedZip);
    PUBS_TEST_DATABASE(db);
    ado::Connection one = open(*db);
    ado::Connection two = open(*db);
    ado::Recordset mine = authorById(one, kYellowhorse);
    QCOMPARE(mine.Status(), long(ado::adRecOK));
    mine.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Mine"));
    ado::boundCommand(two, theirs, {kYellowhorse}).Execute();

    QVERIFY(failureOf([&] { mine.Update(); }));
    QCOMPARE(mine.Status(), status);
    const ado::Field city = mine.Fields(QStringLiteral("city"));
    const ado::Field zip = mine.Fields(QStringLiteral("zip"));
    QCOMPARE(city.OriginalValue(), QVariant(QStringLiteral("Phoenix")));
    QCOMPARE(city.Value(), QVariant(QStringLiteral("Mine")));
    QCOMPARE(city.UnderlyingValue(), storedCity);
    QCOMPARE(zip.OriginalValue(), QVariant(QStringLiteral("85004")));
    QCOMPARE(zip.UnderlyingValue(), storedZip);

    // Dropped, the edit takes the conflict with it.
    mine.CancelUpdate();
    QCOMPARE(mine.Status(), long(ado::adRecOK));
}

// A result set's refused edit, resynced to the row as the refusal found it stored, is written
// over that row: the other user's change to a column the edit left alone survives. A change
// that comes after the refusal is refused again, and shows.
void TestCursorConcurrency::refusedEditResyncedIsWrittenOverTheStoredRow_data() {
    QTest::addColumn<QString>("theirs");  // the other user's SET list
    QTest::addColumn<QString>("storedCity");
    QTest::addColumn<QString>("storedCountry");
    QTest::newRow("the edited value") << QStringLiteral("city = 'Theirs'") << QStringLiteral("Theirs")
                                      << QStringLiteral("USA");
    QTest::newRow("another value") << QStringLiteral("country = 'Theirland'") << QStringLiteral("New York")
                                   << QStringLiteral("Theirland");
}

void TestCursorConcurrency::refusedEditResyncedIsWrittenOverTheStoredRow() {
    QFETCH(QString, theirs);
    QFETCH(QString, storedCity);
    QFETCH(QString, storedCountry);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    rdo::rdoConnection cn = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
    rdo::rdoResultset mine = cn.OpenResultset(
        QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers WHERE pub_id = '9952'"),
        rdo::rdOpenKeyset, rdo::rdConcurValues);
    const auto editCity = [&] {
        mine.Edit();
        mine.rdoColumns(QStringLiteral("city")).SetValue(QStringLiteral("Mine"));
    };
    const auto change = [&](const QString& set) {
        db->execute(QStringLiteral("update publishers set %1 where pub_id = '9952'").arg(set));
    };
    editCity();
    change(theirs);
    QVERIFY(failureOf([&] { mine.Update(); }));
    const rdo::rdoColumn city = mine.rdoColumns(QStringLiteral("city"));
    const rdo::rdoColumn country = mine.rdoColumns(QStringLiteral("country"));
    QCOMPARE(mine.Status(), rdo::rdRowModified);
    QCOMPARE(city.OriginalValue(), QVariant(QStringLiteral("New York")));
    QCOMPARE(city.Value(), QVariant(QStringLiteral("Mine")));
    QCOMPARE(city.BatchConflictValue(), QVariant(storedCity));
    QCOMPARE(country.BatchConflictValue(), QVariant(storedCountry));

    // A third change after the refusal: resynced to what the refusal showed, the edit is
    // refused again, and the newest row is what it shows now.
    mine.ResyncUnderlyingValues();
    change(QStringLiteral("pub_name = 'Third'"));
    QVERIFY(failureOf([&] { mine.Update(); }));
    QCOMPARE(city.OriginalValue(), QVariant(storedCity));
    QCOMPARE(mine.rdoColumns(QStringLiteral("pub_name")).BatchConflictValue(), QVariant(QStringLiteral("Third")));
    QCOMPARE(publisherColumn(*db, kScriveners, QStringLiteral("city")), storedCity);

    mine.ResyncUnderlyingValues();
    mine.Update();
    QCOMPARE(mine.EditMode(), rdo::rdEditNone);
    QCOMPARE(publisherColumn(*db, kScriveners, QStringLiteral("city")), QStringLiteral("Mine"));
    QCOMPARE(publisherColumn(*db, kScriveners, QStringLiteral("country")), storedCountry);
    QCOMPARE(publisherColumn(*db, kScriveners, QStringLiteral("pub_name")), QStringLiteral("Third"));

    // A deleted row has nothing to be written over.
    editCity();
    db->execute(QStringLiteral("delete from publishers where pub_id = '9952'"));
    QVERIFY(failureOf([&] { mine.Update(); }));
    QCOMPARE(mine.Status(), rdo::rdRowDBDeleted);
    QVERIFY(!city.BatchConflictValue().isValid());
    QCOMPARE(failureOf([&] { mine.ResyncUnderlyingValues(); })->first().number, sql::status::kCantLocateRow);
}

void TestCursorConcurrency::pessimisticRecordsets_data() {
    QTest::addColumn<bool>("inTransactions");
    QTest::newRow("in the callers' transactions") << true;
    QTest::newRow("outside a transaction") << false;
}

// Two pessimistic recordsets on one account, the second opened while the first holds the row:
// the second waits for the first to end, then reads the value the first wrote, so adding a cent
// in each gives two cents. In a transaction the row is locked as it is read; outside one, at the
// first edit, which reads the row again.
void TestCursorConcurrency::pessimisticRecordsets() {
    QFETCH(bool, inTransactions);
    PUBS_TEST_DATABASE(db);
    ado::Connection one = open(*db);
    // Begun before the row is read, since only a read inside a transaction locks it.
    if (inTransactions)
        one.BeginTrans();
    ado::Recordset first = pessimisticAccount(one, 2);
    // Later checks are relative to this value, so they do not depend on the sample balance.
    const sql::Currency start = balanceOf(first);
    // Outside a transaction this first edit is what locks the row, so it must come before the
    // second user's thread starts.
    addCent(first);

    // The second user works on a thread of its own, since its recordset waits for the row.
    std::optional<sql::Currency> seenBySecond;
    // A failing check inside the thread would only return from the lambda, so an error is carried
    // out as text and checked after the join.
    QString secondFailure;
    QElapsedTimer waited;
    waited.start();
    qint64 waitedMs = 0;
    // The lambda writes to locals of the test by reference. They are read only after the join, so
    // they need no lock.
    std::thread second([&] {
        try {
            // The second user opens its own connection on its own thread, so the two threads share
            // none.
            ado::Connection two = open(*db);
            if (inTransactions)
                two.BeginTrans();
            ado::Recordset account = pessimisticAccount(two, 2);
            // This edit must come before the balance is read. Outside a transaction it waits for
            // the lock and reads the row again; if addCent came first, it would add to the balance
            // from before the wait and the first user's cent would be lost.
            account.Fields(QStringLiteral("Name")).SetValue(QStringLiteral("Second"));
            // Taken after the first edit, so it covers both places to wait: the open inside a
            // transaction and the edit outside one.
            waitedMs = waited.elapsed();
            seenBySecond = balanceOf(account);
            addCent(account);
            account.Update();
            if (inTransactions)
                two.CommitTrans();
        } catch (const sql::Error& error) {
            secondFailure = error.text();
        }
    });
    // Keeps the row held long enough for the second user to run into the lock.
    QThread::msleep(1000);
    // Outside a transaction the row is free after this; inside one, only after the commit.
    first.Update();
    if (inTransactions)
        one.CommitTrans();
    second.join();
    QVERIFY2(secondFailure.isEmpty(), qPrintable(secondFailure));
    // The hold lasts 1000 ms; the limit of 900 leaves some slack for timing.
    QVERIFY2(waitedMs >= 900, qPrintable(QStringLiteral("the second waited %1 ms").arg(waitedMs)));
    QCOMPARE(seenBySecond, start + sql::Currency::fromCents(1));
    const auto after = db->query(QStringLiteral("select Balance, Name from Accounts where AccountId = 2")).first();
    // From 10.00 the first user writes 10.01 and the second 10.02. Had the second worked from the
    // old balance, 10.01 would remain.
    QCOMPARE(after[0].value<sql::Currency>(), start + sql::Currency::fromCents(2));
    // The name was set by the very edit that read the row again, so this shows that the reading
    // did not wipe it out.
    QCOMPARE(after[1].toString(), QStringLiteral("Second"));
    record(QStringLiteral("Two pessimistic recordsets"), *db);
}

QTEST_GUILESS_MAIN(TestCursorConcurrency)
#include "tst_cursor_concurrency.moc"
