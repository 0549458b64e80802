/*
 * Launches worker processes that write one counter row, then judges them by the steps they logged
 * and by the value left in the database. A test creates the row first, starts a lock holder where
 * one is wanted and waits for its first step before any writer starts. Failed steps are expected:
 * a writer logs the refusal and tries the increment again, so commits and refusals are tallied
 * apart. The final counter value must agree with the commits logged.
 */
#include "contracts/tests/counter_row.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/worker_process.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace pubs;

namespace {

const QString kWriter = QStringLiteral("concurrent_writer");
// Matched as a part of the logged message, so text around it may vary, but rewording this part
// where it is raised fails the test.
const QString kConflict = QStringLiteral("Some values may have been changed since it was last read");
const QString kBusy = QStringLiteral("another program holds the database");

// Writer i numbers its steps from i million, so the logs of all writers can be told apart.
std::unique_ptr<testing::WorkerProcess> startWriter(const QTemporaryDir& logs, int i, const QStringList& work) {
    // An index must be unique within one log directory, since it names the log file. Widening it
    // before the multiplication keeps the product in 64 bits; a 32-bit int would overflow from
    // index 2148 on.
    return std::make_unique<testing::WorkerProcess>(
        kWriter, logs.filePath(QStringLiteral("writer-%1.log").arg(i)), qint64(i) * 1000000,
        QStringList{QStringLiteral("--seed"), QString::number(i)} + work);
}

}  // namespace

// Several processes write one counter at once through optimistic recordsets, as the programs
// write their rows. On SQLite they share one file: a writer waits for another's lock up to the
// busy timeout and gets a clear message after it, and on every engine an update that would
// overwrite another's is refused, so no increment is lost or counted twice.
class TestConcurrentWriters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the test by the _data suffix and runs the test once for each
    // row.
    void writersAtOnceLoseNoUpdate_data();
    void writersAtOnceLoseNoUpdate();
    void lockHeldPastTheBusyTimeoutGivesAClearMessage();
};

void TestConcurrentWriters::writersAtOnceLoseNoUpdate_data() {
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("increments");
    QTest::addColumn<int>("holdMs");
    // Increments are per writer: 4 x 40 and 8 x 20 both make 160, so these two rows differ in
    // contention, not in work.
    QTest::newRow("four writers") << 4 << 40 << 0;
    QTest::newRow("eight writers") << 8 << 20 << 0;
    // The hold must stay shorter than the busy timeout, or on SQLite writers would log the lock
    // message, which the test does not accept as a refusal.
    QTest::newRow("four writers while another holds the write lock for a second") << 4 << 20 << 1000;
}

void TestConcurrentWriters::writersAtOnceLoseNoUpdate() {
    QFETCH(int, writers);
    QFETCH(int, increments);
    QFETCH(int, holdMs);
    PUBS_TEST_DATABASE(db);
    counter_row::create(*db);
    // Declared before the processes, so it is destroyed after them and their logs outlive them.
    QTemporaryDir logs;
    std::unique_ptr<testing::WorkerProcess> holder;
    if (holdMs > 0) {
        // The holder takes the first index the writers leave free: with four writers, 0 to 3 are
        // theirs and it logs as 4.
        holder = startWriter(logs, writers, {QStringLiteral("--hold"), QString::number(holdMs)});
        // Without this wait the writers could finish before the lock is taken, and the row would
        // test nothing more than the first.
        QTRY_VERIFY_WITH_TIMEOUT(!holder->steps().isEmpty() &&
                                     holder->steps().front().outcome == testing::WorkStep::Outcome::Committed,
                                 30000);
    }
    // All are started before one is waited for; waiting inside this loop would run them one after
    // another.
    std::vector<std::unique_ptr<testing::WorkerProcess>> running;
    for (int i = 0; i < writers; ++i)
        running.push_back(startWriter(logs, i, {QStringLiteral("--increments"), QString::number(increments)}));

    int committed = 0, conflicts = 0;
    for (auto& writer : running) {
        QVERIFY(writer->finished(120000));
        // Checked first because an exit code means nothing after a crash.
        QCOMPARE(writer->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->process().exitCode(), 0);
        for (const testing::WorkStep& step : writer->steps()) {
            if (step.outcome == testing::WorkStep::Outcome::Committed) {
                ++committed;
            } else {
                // The only refusal of a short wait is the optimistic check's; the busy timeout
                // covers the lock.
                QCOMPARE(step.outcome, testing::WorkStep::Outcome::Failed);
                QVERIFY2(step.message.contains(kConflict), qPrintable(step.message));
                ++conflicts;
            }
        }
    }
    if (holder)
        QVERIFY(holder->finished(30000));
    QCOMPARE(committed, writers * increments);
    // A lost increment would leave the counter below the commits logged, one applied twice above
    // them.
    QCOMPARE(counter_row::value(*db), qint64(committed));
    qInfo("%d increments, %d refused by the optimistic check", committed, conflicts);
    testing::recordFigure(QStringLiteral("Concurrency"),
                          QStringLiteral("Writer processes on one counter, %1 (%2)")
                              .arg(QString::fromLatin1(QTest::currentDataTag()), engineName(db->engine())),
                          committed + conflicts, committed + conflicts,
                          QStringLiteral("%1 increments counted, %2 refused by the optimistic check and "
                                         "tried again, none lost")
                              .arg(committed)
                              .arg(conflicts));
}

void TestConcurrentWriters::lockHeldPastTheBusyTimeoutGivesAClearMessage() {
    PUBS_TEST_DATABASE(db);
    if (db->engine() != testing::TestEngine::SQLite)
        QSKIP("a server's transaction takes no lock on the whole database");
    counter_row::create(*db);
    QTemporaryDir logs;
    // The extra 2000 ms cover the writer's start-up. If it first tried later than that, the lock
    // would go before its timeout ran out and the step would commit.
    auto holder = startWriter(logs, 1, {QStringLiteral("--hold"), QString::number(sql::SqliteDriver::kBusyTimeoutMs + 2000)});
    QTRY_VERIFY_WITH_TIMEOUT(!holder->steps().isEmpty() &&
                                 holder->steps().front().outcome == testing::WorkStep::Outcome::Committed,
                             30000);
    QElapsedTimer waited;
    // Started before the launch, so the time includes the writer's start-up and is checked as a
    // lower bound.
    waited.start();
    auto writer = startWriter(logs, 0, {QStringLiteral("--increments"), QStringLiteral("1")});
    // A step can be listed while its outcome is still Unknown, so a non-empty list is not enough.
    QTRY_VERIFY_WITH_TIMEOUT(!writer->steps().isEmpty() &&
                                 writer->steps().front().outcome != testing::WorkStep::Outcome::Unknown,
                             30000);
    const testing::WorkStep first = writer->steps().front();
    QCOMPARE(first.outcome, testing::WorkStep::Outcome::Failed);
    QVERIFY(waited.elapsed() >= sql::SqliteDriver::kBusyTimeoutMs);
    QVERIFY2(first.message.contains(kBusy), qPrintable(first.message));
    // Neither the holder's committed step nor the refused attempt moves the counter, so the 1
    // found later comes from the retry.
    QCOMPARE(counter_row::value(*db), qint64(0));
    // Once the lock is gone the next attempt goes through.
    QVERIFY(writer->finished(30000));
    QCOMPARE(writer->process().exitCode(), 0);
    QCOMPARE(counter_row::value(*db), qint64(1));
    testing::recordFigure(QStringLiteral("Concurrency"),
                          QStringLiteral("A write lock held past the busy timeout (SQLite)"), 1, 1,
                          QStringLiteral("the waiting writer gave up after %1 ms, saying another program "
                                         "holds the database, and wrote once the lock was gone")
                              .arg(waited.elapsed()));
}

QTEST_GUILESS_MAIN(TestConcurrentWriters)
#include "tst_concurrent_writers.moc"
