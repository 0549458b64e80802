#include "contracts/tests/counter_row.h"
#include "funds_transfer/tests/balances.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/worker_process.h"
#include "reliability/tests/pg_bouncer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pubs;

namespace {

using testing::WorkStep;

// What every written column holds before the clients begin, so that each value a client read
// is a word of its log.
const QString kStart = QStringLiteral("start");

// The refusals a client may meet, by the words of the message its program shows, and the
// steps that may meet each.
const struct {
    const char* kind;
    const char* words;
    QStringList steps;
} kRefusals[] = {
    {"optimistic check", "Some values may have been changed since it was last read",
     {QStringLiteral("save"), QStringLiteral("batch"), QStringLiteral("edit"), QStringLiteral("increment")}},
    // A write of one row too: waiting first in the row's queue, it holds the row's tuple lock,
    // which a batch behind it may wait for while holding what the row's locker waits for.
    {"deadlock", "deadlock detected",
     {QStringLiteral("save"), QStringLiteral("batch"), QStringLiteral("edit"), QStringLiteral("increment"),
      QStringLiteral("transfer")}},
    {"insufficient funds", "Insufficient funds.", {QStringLiteral("transfer")}},
};

// How long each client works: PUBS_LOAD_SECONDS, for a longer run by hand.
int runSeconds() {
    const int seconds = qEnvironmentVariableIntValue("PUBS_LOAD_SECONDS");
    return seconds > 0 ? seconds : 15;
}

QString machineLoad() {
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? QString::fromLatin1(loadavg.readAll()).section(u' ', 0, 2)
                                             : QStringLiteral("unknown");
}

// The memory a process holds in KiB, its share of what it shares with others included, so
// that the sum over processes is what they take together; 0 when it has gone.
qint64 proportionalKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The sample data with a firm's bank, more than the sample's eight accounts: with those alone,
// a transfer among 128 users waits mostly for the server to find the deadlocks. The columns the
// clients write hold kStart, and the counter row is there.
void prepareData(const testing::TestDatabase& db) {
    db.execute(QStringLiteral("insert into Accounts (AccountId, Name, Balance) "
                              "select n, 'Account ' || n, 1000.00 from generate_series(1001, 2000) n"));
    db.execute(QStringLiteral("update authors set address = '%1', city = '%1'").arg(kStart));
    db.execute(QStringLiteral("update publishers set city = '%1', country = '%1'").arg(kStart));
    counter_row::create(db);
}

// Rows by key, one column's text each.
using Column = QMap<QString, QString>;

Column column(const testing::TestDatabase& db, const QString& select) {
    Column values;
    for (const QVariantList& row : db.query(select))
        values.insert(row[0].toString(), row[1].toString());
    return values;
}

// One write of a column that committed: step `step` read `read` in the row `key` and wrote
// `written` over it.
struct Write {
    QString key;
    QString read;
    QString written;
    qint64 step;
};

// Empty when the column's values `now` are what the committed writes make of kStart: an
// optimistic write commits only over the value it read, and each writes a value of its own,
// so the writes of a row must form one chain from kStart to what the row holds. Otherwise
// says what breaks it: two writes over one value (an update lost), a write the chain does not
// reach (a committed save gone), a value no write made.
QString unexplained(const Column& now, const QList<Write>& writes) {
    QHash<QString, QHash<QString, const Write*>> byRead;
    for (const Write& write : writes) {
        const Write*& over = byRead[write.key][write.read];
        if (over)
            return QStringLiteral("steps %1 and %2 both wrote over %3 in %4: an update is lost")
                .arg(over->step)
                .arg(write.step)
                .arg(write.read, write.key);
        over = &write;
    }
    for (auto row = now.cbegin(); row != now.cend(); ++row) {
        const QHash<QString, const Write*> chain = byRead.value(row.key());
        QString value = kStart;
        int followed = 0;
        for (const Write* next = chain.value(value); next; next = chain.value(value)) {
            value = next->written;
            ++followed;
        }
        if (value != row.value())
            return QStringLiteral("%1 holds %2, but its committed writes end at %3").arg(row.key(), row.value(), value);
        if (followed != chain.size())
            return QStringLiteral("%1 of the %2 committed writes of %3 are not in its history")
                .arg(chain.size() - followed)
                .arg(chain.size())
                .arg(row.key());
        byRead.remove(row.key());
    }
    if (!byRead.isEmpty())
        return QStringLiteral("writes committed to %1, which is not there").arg(byRead.keys().first());
    return {};
}

// Empty when every row holds in `second` what it holds in `first`, as a whole write leaves it.
QString torn(const Column& first, const Column& second) {
    for (auto row = first.cbegin(); row != first.cend(); ++row)
        if (second.value(row.key()) != row.value())
            return QStringLiteral("%1 holds %2 and %3: a write is there in part")
                .arg(row.key(), row.value(), second.value(row.key()));
    return {};
}

// What each procedure call must give, by its detail after "call": the rows, and for the
// royalty list its return value and output parameter, from the tables as the test reads them.
QHash<QString, QStringList> procedureResults(const testing::TestDatabase& db) {
    const QString joined = QStringLiteral(
        "from titleauthor ta join authors a on a.au_id = ta.au_id join titles t on t.title_id = ta.title_id");
    const QString all = db.query(QStringLiteral("select count(*) ") + joined)[0][0].toString();
    QHash<QString, QStringList> results{{QStringLiteral("GetTitleAuthorList"), {all}},
                                        {QStringLiteral("GetAuthorTitleList"), {all}}};
    for (const QVariantList& row : db.query(QStringLiteral("select ta.royaltyper, count(*) ") + joined +
                                            QStringLiteral(" group by ta.royaltyper")))
        results.insert(QStringLiteral("AuthorTitleByRoyalty ") + row[0].toString(),
                       {row[1].toString(), QStringLiteral("1"), row[1].toString()});
    return results;
}

// The SCRAM secret of the test's login as the server keeps it, read as the superuser.
QString scramSecret(const testing::TestDatabase& db) {
    auto superuser = sql::openDriver(db.superuserConnectInfo());
    auto secret = superuser->prepare(QStringLiteral("select rolpassword from pg_authid where rolname = ?"));
    secret->bind(0, db.connectInfo().user);
    secret->execute();
    return secret->fetch() ? secret->value(0).toString() : QString();
}

using Clients = std::vector<std::unique_ptr<testing::WorkerProcess>>;

QString clientLog(const QTemporaryDir& logs, int client) {
    return logs.filePath(QStringLiteral("client-%1.log").arg(client));
}

// `count` load clients, each with a seed of its own from `seed`; client i numbers its steps
// from i million, so the logs of all can be told apart.
Clients startClients(const QTemporaryDir& logs, int count, quint32 seed, const QStringList& arguments) {
    QRandomGenerator random(seed);
    Clients clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<testing::WorkerProcess>(
            QStringLiteral("load_client"), clientLog(logs, i), qint64(i) * 1000000,
            QStringList{QStringLiteral("--seed"), QString::number(random.generate())} + arguments));
    return clients;
}

// What the test saw of the server and the clients while they worked.
struct ServerWatch {
    QList<int> connections;  // the server's sessions on the database, sampled, in order of size
    qint64 clientsKiB = 0;   // the clients' memory half way through

    int most() const { return connections.isEmpty() ? 0 : connections.back(); }
    int median() const { return connections.isEmpty() ? 0 : connections[connections.size() / 2]; }
};

ServerWatch watchWhileTheyWork(const testing::TestDatabase& db, const Clients& clients, int seconds) {
    ServerWatch watched;
    auto probe = db.openDriver();
    auto sessions = probe->prepare(QStringLiteral(
        "select count(*) from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid() "
        "and backend_type = 'client backend'"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        sessions->execute();
        if (sessions->fetch())
            watched.connections.append(sessions->value(0).toInt());
        if (watched.clientsKiB == 0 && clock.elapsed() > seconds * 500)
            for (const auto& client : clients) watched.clientsKiB += proportionalKiB(client->process().processId());
        QThread::msleep(100);
    }
    std::sort(watched.connections.begin(), watched.connections.end());
    return watched;
}

// The figures of one kind of step.
struct StepFigures {
    QList<qint64> microseconds;
    int committed = 0;
    QMap<QString, int> refused;  // by kind

    double percentileMs(double p) const {
        QList<qint64> sorted = microseconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[qsizetype(p * double(sorted.size() - 1))] / 1000.0;
    }
};

QString refusals(const QMap<QString, int>& byKind) {
    QStringList parts;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// Each kind of step's attempts, commits a second, median and 99th percentile, and refusals.
void printFigures(const QMap<QString, StepFigures>& figures, int seconds) {
    qInfo("| Step | Tried | Committed | Committed a second | p50 | p99 | Refused |");
    qInfo("|---|---:|---:|---:|---:|---:|---|");
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const StepFigures& f = it.value();
        qInfo("| %s | %lld | %d | %.0f | %.1f ms | %.1f ms | %s |", qPrintable(it.key()), qint64(f.microseconds.size()),
              f.committed, f.committed / double(seconds), f.percentileMs(0.5), f.percentileMs(0.99),
              qPrintable(refusals(f.refused)));
    }
}

}  // namespace

// Many desktops on one server: 16, 64 and 128 client processes, each with a connection of its
// own, run the programs' own calls to the object models at once for a fixed time (see
// load_client.cpp), directly and through PgBouncer in session mode. Afterwards no cent has been
// made or lost and no account is negative, every save and batch that committed is in its row's
// history and none is lost, the counter row counts every session, every procedure call gave
// the tables' rows, and every refusal was one the program explains in its message. The test
// prints each step's throughput and latency and the server's connections.
class TestLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clientsAtOnceKeepEveryWrite_data();
    void clientsAtOnceKeepEveryWrite();
};

void TestLoad::clientsAtOnceKeepEveryWrite_data() {
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("poolSize");  // 0: straight to the server
    QTest::newRow("16 clients") << 16 << 0;
    QTest::newRow("64 clients") << 64 << 0;
    QTest::newRow("128 clients") << 128 << 0;
    QTest::newRow("64 clients through PgBouncer") << 64 << 16;
}

void TestLoad::clientsAtOnceKeepEveryWrite() {
    QFETCH(int, clients);
    QFETCH(int, poolSize);
    PUBS_TEST_DATABASE(db);
    db->defineDataSource();
    std::unique_ptr<testing::PgBouncer> pool;
    if (poolSize > 0) {
        QString failure;
        pool = testing::PgBouncer::start(db->connectInfo(), scramSecret(*db), poolSize, &failure);
        if (!pool) {
            if (qEnvironmentVariableIntValue("PUBS_TEST_REQUIRE_SERVER"))
                QFAIL(qPrintable(failure));
            QSKIP(qPrintable(failure));
        }
        // The programs' settings and data source lead to the pool; the test's own checks go
        // to the server.
        testing::writeSuiteSettings(db->homePath(), pool->connectInfo());
        sql::definePostgresDataSource(QStringLiteral("pubs"), pool->connectInfo());
    }
    prepareData(*db);
    const balances::Balances start = balances::read(*db);
    const QHash<QString, QStringList> expectedCalls = procedureResults(*db);

    const int seconds = runSeconds();
    const quint32 seed = qEnvironmentVariableIsSet("PUBS_LOAD_SEED") ? qEnvironmentVariable("PUBS_LOAD_SEED").toUInt()
                                                                     : QRandomGenerator::global()->generate();
    const QString loadBefore = machineLoad();
    qInfo("%d clients for %d s, seed %u (PUBS_LOAD_SEED), machine load %s", clients, seconds, seed,
          qPrintable(loadBefore));
    QTemporaryDir logs;
    const QString go = logs.filePath(QStringLiteral("go"));
    const Clients running = startClients(logs, clients, seed, {QStringLiteral("--go"), go, QStringLiteral("--seconds"),
                                                               QString::number(seconds)});
    // A client is ready when its log is there; then all begin at once.
    for (int i = 0; i < clients; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(clientLog(logs, i)) ||
                                     running[std::size_t(i)]->process().state() == QProcess::NotRunning,
                                 60000);
    QFile(go).open(QIODevice::WriteOnly);
    const ServerWatch watched = watchWhileTheyWork(*db, running, seconds);
    const QString loadAfter = machineLoad();
    // A step begun at the end may wait out a lock or a deadlock, and one through the pool for
    // a connection.
    for (auto& client : running) {
        QVERIFY(client->finished(60000));
        QCOMPARE(client->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->process().exitCode(), 0);
    }

    QMap<QString, StepFigures> figures;
    QList<Write> authorWrites, publisherWrites;
    balances::Balances expected = start;
    qint64 increments = 0, steps = 0;
    for (auto& client : running) {
        for (const WorkStep& step : client->steps()) {
            ++steps;
            const QString kind = step.detail.value(0);
            StepFigures& figure = figures[kind];
            QVERIFY2(step.outcome != WorkStep::Outcome::Unknown,
                     qPrintable(QStringLiteral("step %1 (%2) has no outcome").arg(step.number).arg(step.detail.join(u' '))));
            figure.microseconds.append(step.microseconds);
            if (step.outcome == WorkStep::Outcome::Failed) {
                const auto refusal = std::find_if(std::begin(kRefusals), std::end(kRefusals), [&](const auto& r) {
                    return r.steps.contains(kind) && step.message.contains(QLatin1String(r.words));
                });
                QVERIFY2(refusal != std::end(kRefusals),
                         qPrintable(QStringLiteral("step %1 (%2) failed: %3")
                                        .arg(step.number)
                                        .arg(step.detail.join(u' '), step.message)));
                ++figure.refused[QLatin1String(refusal->kind)];
                continue;
            }
            ++figure.committed;
            if (kind == u"save" || kind == u"edit") {
                (kind == u"save" ? authorWrites : publisherWrites)
                    .append({step.detail.value(1), step.result.value(0), step.detail.value(2), step.number});
            } else if (kind == u"batch") {
                for (int i = 2; i < step.detail.size(); ++i)
                    authorWrites.append({step.detail[i], step.result.value(i - 2), step.detail[1], step.number});
            } else if (kind == u"transfer") {
                balances::apply(expected, step.detail.mid(1));
            } else if (kind == u"increment") {
                ++increments;
            } else if (kind == u"call") {
                const QString call = step.detail.mid(1).join(u' ');
                QVERIFY2(step.result == expectedCalls.value(call),
                         qPrintable(QStringLiteral("step %1 (%2) gave %3").arg(step.number).arg(call, step.result.join(u' '))));
            }
        }
    }
    for (const char* kind : {"open", "save", "batch", "transfer", "edit", "call", "increment"})
        QVERIFY2(figures.value(QLatin1String(kind)).committed > 0, kind);

    // The bank: to the cent, nothing negative, and exactly what the committed transfers did.
    const balances::Balances after = balances::read(*db);
    QCOMPARE(balances::total(after), balances::total(start));
    for (auto account = after.cbegin(); account != after.cend(); ++account)
        QVERIFY2(account.value() >= 0, qPrintable(QStringLiteral("account %1 is negative").arg(account.key())));
    QCOMPARE(after, expected);
    // Every save, batch and edit that committed is in its row's history, whole.
    const Column addresses = column(*db, QStringLiteral("select au_id, address from authors"));
    const Column pubCities = column(*db, QStringLiteral("select pub_id, city from publishers"));
    QCOMPARE(unexplained(addresses, authorWrites), QString());
    QCOMPARE(torn(addresses, column(*db, QStringLiteral("select au_id, city from authors"))), QString());
    QCOMPARE(unexplained(pubCities, publisherWrites), QString());
    QCOMPARE(torn(pubCities, column(*db, QStringLiteral("select pub_id, country from publishers"))), QString());
    // No increment lost or counted twice.
    QCOMPARE(counter_row::value(*db), increments);

    if (pool)
        QVERIFY2(watched.most() <= pool->poolSize(),
                 qPrintable(QStringLiteral("the server held %1 connections, the pool is of %2")
                                .arg(watched.most())
                                .arg(pool->poolSize())));

    const QString route = pool ? QStringLiteral(" through PgBouncer (session mode, a pool of %1)").arg(poolSize) : QString();
    qInfo("%d clients%s for %d s, machine load %s before and %s after; server connections at most %d, "
          "median %d; the clients' memory %lld MiB (%lld KiB each)",
          clients, qPrintable(route), seconds, qPrintable(loadBefore), qPrintable(loadAfter), watched.most(),
          watched.median(), watched.clientsKiB / 1024, watched.clientsKiB / clients);
    printFigures(figures, seconds);
    QMap<QString, int> allRefused;
    qint64 committed = 0;
    for (const StepFigures& f : figures) {
        committed += f.committed;
        for (auto r = f.refused.cbegin(); r != f.refused.cend(); ++r) allRefused[r.key()] += r.value();
    }
    testing::recordFigure(
        QStringLiteral("Load"), QStringLiteral("%1 clients at once%2 (PostgreSQL)").arg(clients).arg(route), steps, steps,
        QStringLiteral("%1 steps committed in %2 s; refused with the program's message: %3; the bank to the cent, "
                       "every save present, no update lost; at most %4 server connections")
            .arg(committed)
            .arg(seconds)
            .arg(refusals(allRefused))
            .arg(watched.most()));
}

QTEST_GUILESS_MAIN(TestLoad)
#include "tst_load.moc"
