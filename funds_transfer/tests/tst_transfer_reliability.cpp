#include "funds_transfer/tests/balances.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/worker_process.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>
#include <vector>

using namespace pubs;

namespace {

using testing::WorkStep;

using balances::Balances;

// A worker process running transfers on the test's database (see transfer_worker.cpp).
std::unique_ptr<testing::WorkerProcess> startWorker(const QTemporaryDir& logs, int n, const QStringList& arguments) {
    return std::make_unique<testing::WorkerProcess>(
        QStringLiteral("transfer_worker"), logs.filePath(QStringLiteral("worker-%1.log").arg(n)), 0, arguments);
}

}  // namespace

// Several processes move money at once through the program's transfer while some of them die
// at random moments; afterwards no cent has been made or lost. On SQLite a client may find the
// database busy past the busy timeout, under load, beside the others' writes: a transfer is then
// rolled back, or a client that cannot read the accounts at start ends, each with the message
// the program shows. Both are sound, and counted.
class TestTransferReliability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedClientsLoseNothing();
    void opposingTransfersAtOnce();
};

void TestTransferReliability::killedClientsLoseNothing() {
    PUBS_TEST_DATABASE(db);
    const Balances start = balances::read(*db);
    QTemporaryDir logs;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const auto worker = [&](int n, int transfers, QStringList more) {
        return startWorker(logs, n,
                           QStringList{QStringLiteral("--seed"), QString::number(random.generate()),
                                       QStringLiteral("--transfers"), QString::number(transfers)} + more);
    };
    const QString stopAfter = QString::number(20 + random.bounded(60));
    std::vector<std::unique_ptr<testing::WorkerProcess>> workers;
    // Two die as a crash would: between the debit and the credit, and just before the commit.
    workers.push_back(worker(0, 150, {"--at", "^SELECT \\* FROM Accounts", "--after", stopAfter, "--die"}));
    workers.push_back(worker(1, 150, {"--at", "^COMMIT$", "--after", stopAfter, "--die"}));
    // Two are killed from outside at random moments, long before their end; two run to theirs.
    for (int n = 2; n < 4; ++n)
        workers.push_back(worker(n, 1000000, {}));
    for (int n = 4; n < 6; ++n)
        workers.push_back(worker(n, 150, {}));
    for (auto& w : workers)
        QVERIFY(w->process().waitForStarted());
    // Each is killed once it is well into its work, at a moment the test does not choose.
    for (int n = 2; n < 4; ++n) {
        if (!workers[n]->waitForSteps(3, 60000)) {
            QVERIFY2(workers[n]->endedBusy(), "a client ended before its third transfer");
            continue;
        }
        QTest::qWait(random.bounded(200));
        workers[n]->kill();
    }
    for (auto& w : workers)
        QVERIFY(w->finished(180000));
    int killed = 0;
    int busyAtStart = 0;
    for (int n = 0; n < 6; ++n) {
        const QProcess& process = workers[n]->process();
        if (workers[n]->endedBusy()) {
            QVERIFY2(workers[n]->steps().isEmpty(), "a client refused at start had begun a transfer");
            ++busyAtStart;
        } else if (n < 4) {
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            ++killed;
        } else {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
        }
    }

    Balances expected = start;
    QList<WorkStep> inDoubt;  // a transfer a kill cut off: it may have committed just before
    int committed = 0;
    int rolledBack = 0;
    QMap<QString, int> failures;  // by the first words of their message
    for (int n = 0; n < int(workers.size()); ++n) {
        for (const WorkStep& t : workers[n]->steps()) {
            if (t.outcome == WorkStep::Outcome::Committed) {
                balances::apply(expected, t.detail);
                ++committed;
            } else if (t.outcome == WorkStep::Outcome::Unknown) {
                QVERIFY2(n < 4, "a worker that ran to its end left a transfer without an outcome");
                // Those that died at their stop did so before the commit; a kill from outside
                // may have come just after one.
                if (n >= 2)
                    inDoubt.append(t);
            } else {
                QVERIFY2(!t.message.isEmpty(), "a failed transfer showed no message");
                ++failures[t.message.left(40)];
                ++rolledBack;
            }
        }
    }
    qInfo("%d committed, %d in doubt, %d clients refused at start by a busy database", committed,
          int(inDoubt.size()), busyAtStart);
    for (auto it = failures.begin(); it != failures.end(); ++it)
        qInfo("%d rolled back: %s", it.value(), qPrintable(it.key()));
    QVERIFY(committed > 0);
    QVERIFY(inDoubt.size() <= 2);

    const Balances after = balances::read(*db);
    QCOMPARE(balances::total(after), balances::total(start));
    for (auto it = after.begin(); it != after.end(); ++it)
        QVERIFY2(it.value() >= 0, qPrintable(QStringLiteral("account %1 is negative").arg(it.key())));
    bool explained = false;
    for (int subset = 0; subset < (1 << inDoubt.size()) && !explained; ++subset) {
        Balances candidate = expected;
        for (int i = 0; i < inDoubt.size(); ++i)
            if (subset & (1 << i))
                balances::apply(candidate, inDoubt[i].detail);
        explained = candidate == after;
    }
    QVERIFY2(explained, "the balances are not the start plus the committed transfers");
    testing::recordFigure(QStringLiteral("Kills"),
                          QStringLiteral("Transaction's transfers in six clients at once, killed at "
                                         "random moments (%1)")
                              .arg(engineName(db->engine())),
                          killed, killed,
                          QStringLiteral("%1 transfers committed, %2 rolled back with the program's "
                                         "message, %3 cut off, %4 clients refused at start by a busy "
                                         "database; no cent made or lost")
                              .arg(committed)
                              .arg(rolledBack)
                              .arg(inDoubt.size())
                              .arg(busyAtStart));
}

// Two transfers in opposite directions between the same accounts, each stopping between its
// debit and its credit. On the server they deadlock and the server ends one of them; on SQLite
// the second waits for the write lock up to the busy timeout and then gives up. Either way one
// commits, the other is rolled back through the failure tail with the engine's message, and
// nothing is retried or lost.
void TestTransferReliability::opposingTransfersAtOnce() {
    PUBS_TEST_DATABASE(db);
    const Balances start = balances::read(*db);
    QTemporaryDir logs;
    const bool sqlite = db->engine() == testing::TestEngine::SQLite;
    // On the server both stop long enough for each to hold its debit when the other reaches its
    // credit. On SQLite the first to take the write lock keeps it until the other has given up,
    // however late the other started.
    const QString go = logs.filePath(QStringLiteral("go"));
    const QStringList stop =
        sqlite ? QStringList{"--pause", "120000", "--until", go} : QStringList{"--pause", "1500"};
    std::vector<std::unique_ptr<testing::WorkerProcess>> workers;
    for (const char* route : {"1,2", "2,1"})
        workers.push_back(startWorker(logs, int(workers.size()),
                                      QStringList{"--seed", "1", "--transfers", "1", "--route",
                                                  route, "--cents", "1000", "--at",
                                                  "^SELECT \\* FROM Accounts"} +
                                          stop));
    if (sqlite) {
        QTRY_VERIFY_WITH_TIMEOUT(workers[0]->finished(0) || workers[1]->finished(0), 60000);
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    }
    QList<WorkStep> transfers;
    for (auto& w : workers) {
        QVERIFY(w->finished(60000));
        QCOMPARE(w->process().exitCode(), 0);
        transfers += w->steps();
    }
    QCOMPARE(transfers.size(), 2);
    const WorkStep& failed = transfers[0].outcome == WorkStep::Outcome::Failed ? transfers[0] : transfers[1];
    const WorkStep& kept = &failed == &transfers[0] ? transfers[1] : transfers[0];
    QCOMPARE(failed.outcome, WorkStep::Outcome::Failed);
    QCOMPARE(kept.outcome, WorkStep::Outcome::Committed);
    QVERIFY2(failed.message.contains(sqlite ? QStringLiteral("locked") : QStringLiteral("deadlock")),
             qPrintable(failed.message));
    Balances expected = start;
    balances::apply(expected, kept.detail);
    QCOMPARE(balances::read(*db), expected);
}

QTEST_GUILESS_MAIN(TestTransferReliability)
#include "tst_transfer_reliability.moc"
