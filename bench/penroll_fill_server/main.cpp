// Penroll's list fill of many authors from a PostgreSQL server against the unixODBC C API
// reading the same rows and columns into strings, over the same connection text, in the same
// run. Prints both times and the ratio.
//
// It needs the test server: `scripts/test-server start`, then source the file it prints. It
// fills a database of its own there and drops it at the end.
//
//   bench_penroll_fill_server [rows]      (default 100000)

#include "author_list/frm_authors.h"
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

#include <cstdio>
#include <memory>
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

// Connects, reads every author's columns as UTF-16 into one reused buffer and then into a
// QString, and disconnects; returns the characters read.
qint64 rawRead(const ConnectInfo& info) {
    const QString text = pubs::sql::postgresConnectionText(info);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    qint64 characters = 0;
    if (succeeded(SQLDriverConnectW(dbc, nullptr,
                                    const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16())),
                                    SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QString sql = QStringLiteral("SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors");
        SQLExecDirectW(st, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql.utf16())),
                       SQLINTEGER(sql.size()));
        std::vector<char16_t> buffer(256);
        while (succeeded(SQLFetch(st))) {
            for (SQLUSMALLINT c = 1; c <= 7; ++c) {
                SQLLEN length = 0;
                SQLGetData(st, c, SQL_C_WCHAR, buffer.data(), SQLLEN(buffer.size() * 2), &length);
                const QString value = length > 0 ? QString::fromUtf16(buffer.data(), length / 2) : QString();
                characters += value.size();
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return characters;
}

double timedRawRead(const ConnectInfo& info) {
    QElapsedTimer timer;
    timer.start();
    const qint64 characters = rawRead(info);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (characters == 0)
        std::printf("the raw read read no rows\n");
    return seconds;
}

double penrollFill(const QString& home) {
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home));
    auto window = std::make_unique<pubs::author_list::frmAuthors>();
    QElapsedTimer timer;
    timer.start();
    window->load();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (window->penroll->count() == 0)
        std::printf("Penroll read no rows\n");
    return seconds;
}


}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;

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

        timedRawRead(database.info());  // warm the server's cache and the driver's loading
        const double raw = timedRawRead(database.info());
        const double penroll = penrollFill(home.path());

        std::printf("rows: %lld\n", rows);
        std::printf("    ODBC C API into strings: %8.3f s\n", raw);
        std::printf("    Penroll list fill:       %8.3f s\n", penroll);
        std::printf("Penroll time / ODBC:  %.2f  (target at most 1.5)\n", penroll / raw);
    } catch (const pubs::sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
