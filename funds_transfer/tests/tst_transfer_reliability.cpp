#include "platform/sql/currency.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>
#include <vector>

using namespace pubs;

namespace {

// One transfer as a worker logged it.
struct Transfer {
    qint64 from = 0, to = 0, cents = 0;
    enum class Outcome { Unknown, Committed, RolledBack } outcome = Outcome::Unknown;
    QString message;
};

using Balances = QMap<qint64, qint64>;  // cents by account

Balances balances(const testing::TestDatabase& db) {
    Balances result;
    for (const QVariantList& row : db.query(QStringLiteral("SELECT AccountId, Balance FROM Accounts")))
        result.insert(row[0].toLongLong(), *row[1].value<sql::Currency>().cents());
    return result;
}

qint64 total(const Balances& b) {
    qint64 sum = 0;
    for (const qint64 cents : b)
        sum += cents;
    return sum;
}

void apply(Balances& b, const Transfer& t) {
    b[t.from] -= t.cents;
    b[t.to] += t.cents;
}

// A worker process running transfers on the test's database (see transfer_worker.cpp).
class Worker {
public:
    Worker(const QString& logPath, QStringList arguments) : log_(logPath) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/transfer_worker"),
                       QStringList{QStringLiteral("--log"), logPath} + arguments);
    }

    QProcess& process() { return process_; }
    // Waits for the end of the process; true when it has ended.
    bool finished(int timeoutMs) {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }

    QList<Transfer> transfers() const {
        QFile file(log_);
        QList<Transfer> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QStringList words = line.split(u' ');
            if (words.size() >= 5 && words[0] == u'T') {
                result.append({words[2].toLongLong(), words[3].toLongLong(), words[4].toLongLong()});
            } else if (words.size() >= 2 && !result.isEmpty()) {
                result.back().outcome = words[0] == u'C' ? Transfer::Outcome::Committed
                                                         : Transfer::Outcome::RolledBack;
                result.back().message = line.section(u' ', 2);
            }
        }
        return result;
    }

private:
    QString log_;
    QProcess process_;
};

}  // namespace

// Several processes move money at once through the program's transfer while some of them die
// at random moments; afterwards no cent has been made or lost.
class TestTransferReliability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedClientsLoseNothing();
    void opposingTransfersAtOnce();
};

void TestTransferReliability::killedClientsLoseNothing() {
    PUBS_TEST_DATABASE(db);
    const Balances start = balances(*db);
    QTemporaryDir logs;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    const auto worker = [&](int n, int transfers, QStringList more) {
        return std::make_unique<Worker>(
            logs.filePath(QStringLiteral("worker-%1.log").arg(n)),
            QStringList{QStringLiteral("--seed"), QString::number(random.generate()),
                        QStringLiteral("--transfers"), QString::number(transfers)} + more);
    };
    const QString stopAfter = QString::number(20 + random.bounded(60));
    std::vector<std::unique_ptr<Worker>> workers;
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
        QTRY_VERIFY_WITH_TIMEOUT(workers[n]->transfers().size() >= 3, 60000);
        QTest::qWait(random.bounded(200));
        workers[n]->process().kill();
    }
    for (auto& w : workers)
        QVERIFY(w->finished(180000));
    for (int n = 0; n < 6; ++n)
        QCOMPARE(workers[n]->process().exitStatus(), n < 4 ? QProcess::CrashExit : QProcess::NormalExit);
    for (int n = 4; n < 6; ++n)
        QCOMPARE(workers[n]->process().exitCode(), 0);

    Balances expected = start;
    QList<Transfer> inDoubt;  // a transfer a kill cut off: it may have committed just before
    int committed = 0;
    QMap<QString, int> failures;  // by the first words of their message
    for (int n = 0; n < int(workers.size()); ++n) {
        for (const Transfer& t : workers[n]->transfers()) {
            if (t.outcome == Transfer::Outcome::Committed) {
                apply(expected, t);
                ++committed;
            } else if (t.outcome == Transfer::Outcome::Unknown) {
                QVERIFY2(n < 4, "a worker that ran to its end left a transfer without an outcome");
                // Those that died at their stop did so before the commit; a kill from outside
                // may have come just after one.
                if (n >= 2)
                    inDoubt.append(t);
            } else {
                QVERIFY2(!t.message.isEmpty(), "a failed transfer showed no message");
                ++failures[t.message.left(40)];
            }
        }
    }
    qInfo("%d committed, %d in doubt", committed, int(inDoubt.size()));
    for (auto it = failures.begin(); it != failures.end(); ++it)
        qInfo("%d rolled back: %s", it.value(), qPrintable(it.key()));
    QVERIFY(committed > 0);
    QVERIFY(inDoubt.size() <= 2);

    const Balances after = balances(*db);
    QCOMPARE(total(after), total(start));
    for (auto it = after.begin(); it != after.end(); ++it)
        QVERIFY2(it.value() >= 0, qPrintable(QStringLiteral("account %1 is negative").arg(it.key())));
    bool explained = false;
    for (int subset = 0; subset < (1 << inDoubt.size()) && !explained; ++subset) {
        Balances candidate = expected;
        for (int i = 0; i < inDoubt.size(); ++i)
            if (subset & (1 << i))
                apply(candidate, inDoubt[i]);
        explained = candidate == after;
    }
    QVERIFY2(explained, "the balances are not the start plus the committed transfers");
}

// Two transfers in opposite directions between the same accounts, each stopping between its
// debit and its credit. On the server they deadlock and the server ends one of them; on SQLite
// the second waits for the write lock up to the busy timeout and then gives up. Either way one
// commits, the other is rolled back through the failure tail with the engine's message, and
// nothing is retried or lost.
void TestTransferReliability::opposingTransfersAtOnce() {
    PUBS_TEST_DATABASE(db);
    const Balances start = balances(*db);
    QTemporaryDir logs;
    const bool sqlite = db->engine() == testing::TestEngine::SQLite;
    const QString pause = QString::number(sqlite ? sql::SqliteDriver::kBusyTimeoutMs + 1000 : 1500);
    std::vector<std::unique_ptr<Worker>> workers;
    for (const char* route : {"1,2", "2,1"})
        workers.push_back(std::make_unique<Worker>(
            logs.filePath(QStringLiteral("worker-%1.log").arg(workers.size())),
            QStringList{"--seed", "1", "--transfers", "1", "--route", route, "--cents", "1000",
                        "--at", "^SELECT \\* FROM Accounts", "--pause", pause}));
    QList<Transfer> transfers;
    for (auto& w : workers) {
        QVERIFY(w->finished(60000));
        QCOMPARE(w->process().exitCode(), 0);
        transfers += w->transfers();
    }
    QCOMPARE(transfers.size(), 2);
    const Transfer& failed =
        transfers[0].outcome == Transfer::Outcome::RolledBack ? transfers[0] : transfers[1];
    const Transfer& kept = &failed == &transfers[0] ? transfers[1] : transfers[0];
    QCOMPARE(failed.outcome, Transfer::Outcome::RolledBack);
    QCOMPARE(kept.outcome, Transfer::Outcome::Committed);
    QVERIFY2(failed.message.contains(sqlite ? QStringLiteral("locked") : QStringLiteral("deadlock")),
             qPrintable(failed.message));
    Balances expected = start;
    apply(expected, kept);
    QCOMPARE(balances(*db), expected);
}

QTEST_GUILESS_MAIN(TestTransferReliability)
#include "tst_transfer_reliability.moc"
