// Penroll's list fill of many authors from a PostgreSQL server against the strictest fair
// baseline, in interleaved rounds of one run: (a) the unixODBC C API over the same connection
// text, fetching the list's columns in bound row arrays of the size the suite's driver uses,
// the texts as UTF-8, stored in one buffer with offsets; (a*) the same over "SELECT *", the
// statement Penroll's table source runs. Prints median times with min and max and the ratios
// taken round by round.
//
// It needs the test server: `scripts/test-server start`, then source the file it prints. It
// fills a database of its own there and drops it at the end.
//
//   bench_penroll_fill_server [rows] [rounds]      (default 100000 rows, 5 rounds)

#include "author_list/frm_authors.h"
#include "bench/common/raw_connections.h"
#include "bench/common/rounds.h"
#include "platform/forms/list_view.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using pubs::sql::ConnectInfo;

// A database on the test server that lives as long as this object.
class ServerDatabase {
public:
    explicit ServerDatabase(const ConnectInfo& server) : server_(server) {
        // The name is made here, never taken from outside, so it can stand in the statement.
        info_ = server;
        info_.database = QStringLiteral("pubs_bench_") + QUuid::createUuid().toString(QUuid::Id128);
        maintenance(QStringLiteral("CREATE DATABASE %1 TEMPLATE pubs_schema_template").arg(info_.database));
    }
    ~ServerDatabase() {
        try {
            maintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(info_.database));
        } catch (const pubs::sql::Error& error) {
            std::fprintf(stderr, "cannot drop the database %s: %s\n", qPrintable(info_.database), error.what());
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const ConnectInfo& info() const { return info_; }

private:
    void maintenance(const QString& sql) const {
        ConnectInfo postgres = server_;
        postgres.database = QStringLiteral("postgres");
        pubs::sql::openDriver(postgres)->prepare(sql)->execute();
    }

    ConnectInfo server_;
    ConnectInfo info_;
};

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

constexpr const char16_t* kListColumns = u"SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors";
constexpr const char16_t* kTableSource = u"SELECT * FROM authors";
constexpr SQLUSMALLINT kListColumnCount = 7;
// The rows of a block as the suite's driver sizes them for the authors table: its row buffers
// come to more than 2 KiB a row, so its cap of 256 rows applies.
constexpr SQLULEN kBlockRows = 256;

// One bound column of a block of rows.
struct BoundColumn {
    SQLLEN width = 0;
    std::vector<char> buffer;
    std::vector<SQLLEN> lengths;
};

// Connects over the suite's connection text (with the password), fetches the list's columns of every author in
// blocks of bound row arrays with the texts as UTF-8, stores them in one buffer with offsets,
// and disconnects; returns the bytes stored.
qint64 rawRead(const ConnectInfo& info, const char16_t* sql) {
    const QString text = bench::rawOdbcConnectionText(info);
    const QString statement = QString::fromUtf16(sql);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string bytes;
    std::vector<std::uint32_t> offsets;
    if (succeeded(SQLDriverConnectW(dbc, nullptr,
                                    const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16())),
                                    SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLULEN fetched = 0;
        SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLExecDirectW(st, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(statement.utf16())),
                       SQLINTEGER(statement.size()));
        // The table's columns are au_id, au_lname, au_fname, phone, address, city, state, zip, ...
        const bool wholeRow = sql == kTableSource;
        std::vector<BoundColumn> columns(kListColumnCount);
        for (SQLUSMALLINT c = 0; c < kListColumnCount; ++c) {
            const auto number = SQLUSMALLINT(wholeRow && c >= 3 ? c + 2 : c + 1);
            SQLSMALLINT type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(st, number, nullptr, 0, nullptr, &type, &size, &digits, &nullable);
            BoundColumn& column = columns[c];
            column.width = SQLLEN(size * 4 + 4);
            column.buffer.resize(std::size_t(column.width) * kBlockRows);
            column.lengths.resize(kBlockRows);
            SQLBindCol(st, number, SQL_C_CHAR, column.buffer.data(), column.width, column.lengths.data());
        }
        while (succeeded(SQLFetch(st))) {
            for (SQLULEN row = 0; row < fetched; ++row) {
                for (const BoundColumn& column : columns) {
                    offsets.push_back(std::uint32_t(bytes.size()));
                    const SQLLEN length = column.lengths[row];
                    if (length > 0)
                        bytes.append(column.buffer.data() + row * column.width, std::size_t(length));
                }
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return qint64(bytes.size());
}

double timedRawRead(const ConnectInfo& info, const char16_t* sql = kListColumns) {
    QElapsedTimer timer;
    timer.start();
    const qint64 bytes = rawRead(info, sql);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (bytes == 0)
        std::printf("the raw read read no rows\n");
    return seconds;
}

double penrollFill(const QString& home, qint64 rows) {
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home));
    auto window = std::make_unique<pubs::author_list::frmAuthors>();
    QElapsedTimer timer;
    timer.start();
    window->load();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (window->penroll->count() != rows)
        std::printf("Penroll read %d rows of %lld\n", window->penroll->count(), rows);
    return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 5;

    const ConnectInfo server{QStringLiteral("PostgreSQL"), qEnvironmentVariable("PUBS_TEST_PG_LOCATION"), {},
                             qEnvironmentVariable("PUBS_TEST_PG_USER"),
                             qEnvironmentVariable("PUBS_TEST_PG_PASSWORD")};
    if (server.location.isEmpty()) {
        std::fprintf(stderr, "The PostgreSQL test server is not set: run scripts/test-server start and "
                             "source the file it prints (PUBS_TEST_PG_LOCATION, PUBS_TEST_PG_USER, "
                             "PUBS_TEST_PG_PASSWORD).\n");
        return 2;
    }
    QTemporaryDir home;
    try {
        const ServerDatabase database(server);
        pubs::sql::embedded::addSyntheticAuthors(*pubs::sql::openDriver(database.info()), rows);
        pubs::testing::writeSuiteSettings(home.path(), database.info());
        // The suite takes the password from the environment, never from its settings file.
        qputenv("PUBS_PASSWORD", server.password.toUtf8());

        timedRawRead(database.info());  // warms the server's cache and loads the driver

        bench::Rounds r;
        const int raw = r.add("(a) ODBC bound row arrays, stored as UTF-8", [&] { return timedRawRead(database.info()); });
        const int wholeRows = r.add("(a*) as (a), over SELECT *",
                                    [&] { return timedRawRead(database.info(), kTableSource); });
        const int penroll = r.add("Penroll list fill", [&] { return penrollFill(home.path(), rows); });
        r.run(rounds);

        std::printf("rows: %lld, rounds: %d (median [min .. max])\n", rows, rounds);
        r.printTimes();
        std::printf("ratios, round by round:\n");
        r.printRatio(penroll, raw, 1.3, "Penroll / (a) bound-array read");
        r.printRatio(penroll, wholeRows, 0, "Penroll / (a*) bound-array read over SELECT *");
    } catch (const pubs::sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
