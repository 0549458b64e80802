// Transaction's transfers through the object model (the program's own TransferFunds: guarded
// debit, pessimistic credit, commit) against the same three statements through the raw engine,
// in interleaved rounds of one run: the SQLite C API opened with the suite driver's flags
// (SQLITE_OPEN_NOMUTEX); on PostgreSQL libpq, the server's own C API, with the statements
// prepared on the server, and the unixODBC C API over the suite's connection text and driver
// options. One client; the statements of the baselines are prepared once. Prints each
// contender's median time for a round with min and max, its transfers a second and the client's
// processor time a transfer, and the throughput ratios taken round by round.
//
// The PostgreSQL half needs the test server: `scripts/test-server start`, then source the file
// it prints; without it only SQLite is measured.
//
//   bench_transfer [transfers per round [rounds]]      (default 500 and 11)

#include "bench/common/raw_connections.h"
#include "bench/common/rounds.h"
#include "contracts/ado/connection.h"
#include "contracts/connection_text.h"
#include "funds_transfer/transfer_funds.h"
#include "platform/sql/currency.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pubs::sql::Currency;

constexpr qint64 kCents = 100;  // each transfer moves $1.00, back and forth between accounts 1 and 2

using Transfer = std::function<bool(qint64 from, qint64 to)>;  // true when committed

double processCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// A contender: its transfers, and the client's processor time per transfer in each round.
struct Contender {
    const char* name;
    Transfer transfer;
    std::vector<double> cpuMicros;
};

// The contenders in interleaved rounds of `transfers` transfers each.
void race(const char* engine, std::vector<Contender> contenders, int transfers, int rounds) {
    bench::Rounds r;
    for (Contender& c : contenders)
        r.add(c.name, [&c, transfers] {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = processCpuMicros();
            for (int i = 0; i < transfers; ++i) {
                const bool forth = i % 2 == 0;
                if (!c.transfer(forth ? 1 : 2, forth ? 2 : 1))
                    std::printf("%s: a transfer did not commit\n", c.name);
            }
            c.cpuMicros.push_back((processCpuMicros() - cpuBefore) / transfers);
            return double(timer.nsecsElapsed()) / 1e9;
        });
    r.run(rounds);
    std::printf("%s, %d rounds of %d transfers (median [min .. max])\n", engine, rounds, transfers);
    r.printTimes();
    for (std::size_t c = 0; c < contenders.size(); ++c) {
        const bench::Spread seconds = r.time(int(c));
        const bench::Spread cpu = bench::spreadOf(contenders[c].cpuMicros);
        std::printf("  %-44s %6.0f transfers/s [%.0f .. %.0f], %4.0f us of processor a transfer\n",
                    contenders[c].name, transfers / seconds.median, transfers / seconds.max,
                    transfers / seconds.min, cpu.median);
    }
    std::printf("throughput ratios, round by round:\n");
    for (std::size_t c = 1; c < contenders.size(); ++c) {
        const bench::Spread ratio =
            r.ratio(int(c), 0);  // the raw one's time over the object model's
        std::printf("  %-56s %5.2f   [%.2f .. %.2f]   target at least 0.80\n",
                    (std::string(contenders[0].name) + " / " + contenders[c].name).c_str(),
                    ratio.median, ratio.min, ratio.max);
    }
    std::printf("\n");
}

Contender objectModel(pubs::ado::Connection& connection) {
    return {"Transaction (object model)",
            [&connection](qint64 from, qint64 to) {
                return pubs::funds_transfer::TransferFunds(connection, from, to,
                                                           Currency::fromCents(kCents))
                    .committed;
            },
            {}};
}

// The SQLite C API, opened with the flags, pragmas and busy timeout of the suite's driver and
// every statement prepared once.
class RawSqlite {
public:
    explicit RawSqlite(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db_, pubs::sql::SqliteDriver::kBusyTimeoutMs);
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        for (const auto& [st, sql] : {std::pair{&begin_, "BEGIN IMMEDIATE"},
                                      {&debit_, "UPDATE Accounts SET Balance = Balance - ? "
                                                "WHERE AccountId = ? AND Balance >= ?"},
                                      {&select_, "SELECT AccountId, Name, Balance FROM Accounts "
                                                 "WHERE AccountId = ?"},
                                      {&credit_, "UPDATE Accounts SET Balance = ? WHERE AccountId = ?"},
                                      {&commit_, "COMMIT"},
                                      {&rollback_, "ROLLBACK"}})
            sqlite3_prepare_v2(db_, sql, -1, st, nullptr);
    }
    ~RawSqlite() {
        for (sqlite3_stmt* st : {begin_, debit_, select_, credit_, commit_, rollback_})
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    bool transfer(qint64 from, qint64 to) {
        run(begin_);
        sqlite3_bind_int64(debit_, 1, kCents);
        sqlite3_bind_int64(debit_, 2, from);
        sqlite3_bind_int64(debit_, 3, kCents);
        run(debit_);
        if (sqlite3_changes(db_) != 1)
            return run(rollback_), false;
        sqlite3_bind_int64(select_, 1, to);
        if (sqlite3_step(select_) != SQLITE_ROW)
            return sqlite3_reset(select_), run(rollback_), false;
        const qint64 balance = sqlite3_column_int64(select_, 2);
        sqlite3_reset(select_);
        sqlite3_bind_int64(credit_, 1, balance + kCents);
        sqlite3_bind_int64(credit_, 2, to);
        run(credit_);
        return run(commit_) == SQLITE_DONE;
    }

private:
    static int run(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt *begin_ = nullptr, *debit_ = nullptr, *select_ = nullptr, *credit_ = nullptr,
                 *commit_ = nullptr, *rollback_ = nullptr;
};

// The unixODBC C API over the suite's connection text for the server (driver options included),
// in manual-commit mode, with every statement prepared once and amounts bound as exact text.
class RawOdbc {
public:
    explicit RawOdbc(const pubs::sql::ConnectInfo& info) {
        const QString text = bench::rawOdbcConnectionText(info);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        connected_ = succeeded(SQLDriverConnectW(
            dbc_, nullptr, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16())),
            SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        prepare(debit_, "UPDATE Accounts SET Balance = Balance - ? WHERE AccountId = ? AND Balance >= ?");
        prepare(select_, "SELECT AccountId, Name, Balance FROM Accounts WHERE AccountId = ? FOR UPDATE");
        prepare(credit_, "UPDATE Accounts SET Balance = ? WHERE AccountId = ?");
        bindAmount(debit_, 1, amount_);
        bindId(debit_, 2);
        bindAmount(debit_, 3, amount_);
        bindId(select_, 1);
        bindAmount(credit_, 1, newBalance_);
        bindId(credit_, 2);
        std::snprintf(amount_, sizeof amount_, "%lld.%02lld", kCents / 100, kCents % 100);
    }
    ~RawOdbc() {
        for (SQLHSTMT st : {debit_, select_, credit_})
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    RawOdbc(const RawOdbc&) = delete;
    RawOdbc& operator=(const RawOdbc&) = delete;

    bool connected() const { return connected_; }

    bool transfer(qint64 from, qint64 to) {
        id_ = from;
        SQLLEN rows = 0;
        if (!succeeded(SQLExecute(debit_)) || !succeeded(SQLRowCount(debit_, &rows)) || rows != 1)
            return end(SQL_ROLLBACK), false;
        id_ = to;
        char balance[64] = {};
        SQLLEN length = 0;
        if (!succeeded(SQLExecute(select_)) || !succeeded(SQLFetch(select_)) ||
            !succeeded(SQLGetData(select_, 3, SQL_C_CHAR, balance, sizeof balance, &length)))
            return SQLCloseCursor(select_), end(SQL_ROLLBACK), false;
        SQLCloseCursor(select_);
        const qint64 cents = *Currency::parse(QString::fromLatin1(balance))->cents() + kCents;
        std::snprintf(newBalance_, sizeof newBalance_, "%lld.%02lld", cents / 100, cents % 100);
        if (!succeeded(SQLExecute(credit_)))
            return end(SQL_ROLLBACK), false;
        return end(SQL_COMMIT);
    }

private:
    static bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

    void prepare(SQLHSTMT& st, const char* sql) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        SQLPrepare(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    }
    void bindAmount(SQLHSTMT st, SQLUSMALLINT slot, char* text) {
        SQLBindParameter(st, slot, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 14, 2, text, 0, &nts_);
    }
    void bindId(SQLHSTMT st, SQLUSMALLINT slot) {
        SQLBindParameter(st, slot, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &id_, 0, nullptr);
    }
    bool end(SQLSMALLINT completion) { return succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion)); }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT debit_ = SQL_NULL_HSTMT, select_ = SQL_NULL_HSTMT, credit_ = SQL_NULL_HSTMT;
    bool connected_ = false;
    char amount_[32] = {};
    char newBalance_[32] = {};
    SQLLEN nts_ = SQL_NTS;
    qint64 id_ = 0;
};

// libpq with every statement prepared on the server once. BEGIN goes with the debit in one
// round trip, as psqlODBC sends them, so that it makes the four round trips the others make:
// the connection stays in pipeline mode, each step sent with a sync and its results read.
class RawLibpq {
public:
    explicit RawLibpq(const pubs::sql::ConnectInfo& info) : pg_(bench::connectLibpq(info)) {
        if (!pg_)
            return;
        ok_ =
            prepare("debit",
                    "UPDATE Accounts SET Balance = Balance - $1 WHERE AccountId = $2 AND Balance "
                    ">= $1") &&
            prepare(
                "balance",
                "SELECT AccountId, Name, Balance FROM Accounts WHERE AccountId = $1 FOR UPDATE") &&
            prepare("credit", "UPDATE Accounts SET Balance = $1 WHERE AccountId = $2") &&
            PQenterPipelineMode(pg_.get()) == 1;
        std::snprintf(amount_, sizeof amount_, "%lld.%02lld", kCents / 100, kCents % 100);
    }

    bool connected() const { return ok_; }

    bool transfer(qint64 from, qint64 to) {
        const QByteArray fromId = QByteArray::number(from), toId = QByteArray::number(to);
        const char* const debit[] = {amount_, fromId.constData()};
        PQsendQueryParams(pg_.get(), "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsendQueryPrepared(pg_.get(), "debit", 2, debit, nullptr, nullptr, 0);
        const std::vector<Result> debited = step(2);
        if (debited[1].status != PGRES_COMMAND_OK || debited[1].rows != 1)
            return end("ROLLBACK"), false;
        const char* const balance[] = {toId.constData()};
        PQsendQueryPrepared(pg_.get(), "balance", 1, balance, nullptr, nullptr, 0);
        const std::vector<Result> read = step(1);
        if (read[0].status != PGRES_TUPLES_OK || read[0].value.isEmpty())
            return end("ROLLBACK"), false;
        const qint64 cents = *Currency::parse(QString::fromLatin1(read[0].value))->cents() + kCents;
        char newBalance[32];
        std::snprintf(newBalance, sizeof newBalance, "%lld.%02lld", cents / 100, cents % 100);
        const char* const credit[] = {newBalance, toId.constData()};
        PQsendQueryPrepared(pg_.get(), "credit", 2, credit, nullptr, nullptr, 0);
        if (step(1)[0].status != PGRES_COMMAND_OK)
            return end("ROLLBACK"), false;
        return end("COMMIT");
    }

private:
    struct Result {
        ExecStatusType status = PGRES_FATAL_ERROR;
        int rows = 0;
        QByteArray value;  // the third column of the first row, for a read
    };

    bool prepare(const char* name, const char* sql) {
        PGresult* result = PQprepare(pg_.get(), name, sql, 0, nullptr);
        const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return prepared;
    }
    // Sends the queries queued with a sync and reads their `count` results and the sync's.
    std::vector<Result> step(int count) {
        PQpipelineSync(pg_.get());
        std::vector<Result> results(static_cast<std::size_t>(count));
        for (Result& r : results) {
            bool first = true;
            while (PGresult* result = PQgetResult(pg_.get())) {
                if (first) {
                    r.status = PQresultStatus(result);
                    r.rows = std::atoi(PQcmdTuples(result));
                    if (r.status == PGRES_TUPLES_OK && PQntuples(result) > 0)
                        r.value = PQgetvalue(result, 0, 2);
                    first = false;
                }
                PQclear(result);
            }
        }
        PQclear(PQgetResult(pg_.get()));  // the sync's
        return results;
    }
    bool end(const char* completion) {
        PQsendQueryParams(pg_.get(), completion, 0, nullptr, nullptr, nullptr, nullptr, 0);
        return step(1)[0].status == PGRES_COMMAND_OK;
    }

    bench::PgConnection pg_;
    bool ok_ = false;
    char amount_[32] = {};
};

// A fresh database with the sample data on `engine`; null when the engine is not there.
std::unique_ptr<pubs::testing::TestDatabase> database(const char* engine) {
    qputenv("PUBS_TEST_ENGINE", engine);
    QString skipReason;
    auto db = pubs::testing::TestDatabase::create(pubs::sql::embedded::Contents::SampleData, &skipReason);
    if (!db)
        std::printf("%s skipped: %s\n\n", engine, qPrintable(skipReason));
    return db;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int transfers = argc > 1 ? QByteArray(argv[1]).toInt() : 500;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 11;
    try {
        if (auto db = database("sqlite")) {
            pubs::ado::Connection connection;
            connection.Open(pubs::connection_text::build(db->connectInfo()));
            RawSqlite raw(db->connectInfo().location);
            race("SQLite",
                 {objectModel(connection),
                  {"SQLite C API (NOMUTEX)",
                   [&raw](qint64 from, qint64 to) { return raw.transfer(from, to); },
                   {}}},
                 transfers, rounds);
        }
        if (auto db = database("postgresql")) {
            pubs::ado::Connection connection;
            connection.Open(pubs::connection_text::build(db->connectInfo()));
            RawLibpq libpq(db->connectInfo());
            RawOdbc odbc(db->connectInfo());
            if (!libpq.connected() || !odbc.connected())
                throw pubs::sql::Error::layer(1, QStringLiteral("A raw connection failed."),
                                              QStringLiteral("bench_transfer"));
            race("PostgreSQL",
                 {objectModel(connection),
                  {"libpq, server-prepared",
                   [&libpq](qint64 from, qint64 to) { return libpq.transfer(from, to); },
                   {}},
                  {"unixODBC C API",
                   [&odbc](qint64 from, qint64 to) { return odbc.transfer(from, to); },
                   {}}},
                 transfers, rounds);
        }
    } catch (const pubs::sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
