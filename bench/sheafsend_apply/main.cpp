// Sheafsend's Apply over many authors, some of them edited, against the raw engine doing the
// work that is needed, in interleaved rounds of one run: read the key and the six columns of
// the rows Apply reads (the edited authors by their keys, or every author when Apply reads the
// whole table, past frmMain::kMostKeysRead edits), then update the edited rows by key with
// bound values in one transaction.
//   SQLite      the C API, opened with the suite driver's flags (SQLITE_OPEN_NOMUTEX), the keys
//               bound to one statement;
//   PostgreSQL  libpq, the server's own C API: the rows in one result, the keys as one array
//               parameter, the updates through one server-prepared statement, one at a time;
//               and the unixODBC C API with psqlODBC (the suite's driver options), the keys
//               bound to one statement, rows fetched in blocks into bound buffers, the updates
//               through one prepared statement.
// The PostgreSQL half runs when the test server's environment is set. Prints each contender's
// median time with min and max, the ratios taken round by round, and the heap that a batch
// recordset over the whole table holds per row, over the window with its list filled and its
// edits made.
//
//   bench_sheafsend_apply [rows [edited [rounds]]]      (default 100000, 1000 and 7)
//
// For PostgreSQL: `scripts/test-server start`, then source the file it prints.

#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "bench/common/raw_connections.h"
#include "bench/common/rounds.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "platform/forms/list_view.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using pubs::batch_update::frmDetails;
using pubs::batch_update::frmMain;
using pubs::testing::TestDatabase;

constexpr const char* kColumns =
    "SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors";

// What a raw contender reads: every author, or the edited ones with the keys bound as
// `condition` takes them.
struct Read {
    QByteArray sql;
    std::vector<QByteArray> keys;  // none: every author
};
Read readOf(const QStringList& edited, const QByteArray& condition,
            const char* columns = kColumns) {
    if (edited.size() > frmMain::kMostKeysRead)
        return {columns, {}};
    Read read{QByteArray(columns) + " WHERE " + condition, {}};
    for (const QString& key : edited) read.keys.push_back(key.toUtf8());
    return read;
}
// The condition of one marker a key.
QByteArray keyMarkers(qsizetype count) {
    return "au_id IN (" +
           QStringList(count, QStringLiteral("?")).join(QStringLiteral(", ")).toLatin1() + ")";
}

qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double secondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// The values one round of a contender gives the edited authors: each round changes them again,
// and no two contenders write the same.
struct RoundValues {
    QString city, zip;
};
RoundValues roundValues(int contender, int round) {
    return {QStringLiteral("Contender %1 round %2").arg(contender).arg(round),
            QString::number(contender) + QStringLiteral("%1").arg(round % 10000, 4, 10, QLatin1Char('0'))};
}

// The columns of every row, for the optimistic check: the key first, then the values checked.
constexpr const char* kCheckedColumns =
    "SELECT au_id, au_lname, au_fname, phone, address, city, state, zip, contract FROM authors";

// Whether the raw work makes the optimistic check Apply makes: each update only where the row
// still holds every value it was read with (the values kept as SQLite's own copies).
enum class Check { None, OfEveryValue };

// The raw work on SQLite, over a connection of its own opened before the clock starts.
[[gnu::noinline]] double rawSqlite(const QString& path, const QStringList& ids,
                                   const RoundValues& values, Check check) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(db, pubs::sql::SqliteDriver::kBusyTimeoutMs);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    const bool checked = check == Check::OfEveryValue;
    const Read read = readOf(ids, keyMarkers(ids.size()), checked ? kCheckedColumns : kColumns);
    std::vector<QByteArray> keys;
    std::unordered_set<std::string> edited;
    for (const QString& id : ids) {
        keys.push_back(id.toUtf8());
        edited.insert(keys.back().toStdString());
    }
    const QByteArray city = values.city.toUtf8(), zip = values.zip.toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, read.sql.constData(), int(read.sql.size()), &select, nullptr);
    for (std::size_t k = 0; k < read.keys.size(); ++k)
        sqlite3_bind_text(select, int(k + 1), read.keys[k].constData(), int(read.keys[k].size()),
                          SQLITE_STATIC);
    qint64 bytes = 0;
    std::unordered_map<std::string, std::vector<sqlite3_value*>> originals;  // by key
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c) {
            sqlite3_column_text(select, c);
            bytes += sqlite3_column_bytes(select, c);
        }
        // The values of the edited rows only, as Apply keeps them.
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (checked && edited.count(key) > 0) {
            std::vector<sqlite3_value*>& row = originals[key];
            for (int c = 1; c < 9; ++c)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
        }
    }
    sqlite3_finalize(select);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(
        db,
        checked ? "UPDATE authors SET city = ?, zip = ? WHERE au_id = ? AND au_lname IS ? AND "
                  "au_fname IS ? AND phone IS ? AND address IS ? AND city IS ? AND state IS ? "
                  "AND zip IS ? AND contract IS ?"
                : "UPDATE authors SET city = ?, zip = ? WHERE au_id = ?",
        -1, &update, nullptr);
    int changed = 0;
    for (const QByteArray& key : keys) {
        sqlite3_bind_text(update, 1, city.constData(), int(city.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 2, zip.constData(), int(zip.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 3, key.constData(), int(key.size()), SQLITE_STATIC);
        if (checked) {
            const std::vector<sqlite3_value*>& row = originals[key.toStdString()];
            for (std::size_t c = 0; c < row.size(); ++c)
                sqlite3_bind_value(update, int(c + 4), row[c]);
        }
        sqlite3_step(update);
        changed += sqlite3_changes(db);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    for (const auto& [key, row] : originals)
        for (sqlite3_value* value : row) sqlite3_value_free(value);
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = secondsOf(timer);
    sqlite3_close(db);
    if (rc != SQLITE_OK || bytes == 0 || changed != int(keys.size()))
        std::printf("the raw SQLite round failed\n");
    return seconds;
}

// The raw work through libpq: the rows in one result, their values' lengths touched, then the
// updates through one statement prepared on the server, each sent and answered on its own.
[[gnu::noinline]] double rawLibpq(PGconn* pg, const QStringList& ids, const RoundValues& values) {
    const Read read = readOf(ids, "au_id = ANY($1::varchar[])");
    // The keys as one array literal: the ids hold no character that needs quoting in one.
    const QByteArray keyArray = '{' + ids.join(u',').toUtf8() + '}';
    std::vector<QByteArray> keys;
    for (const QString& id : ids) keys.push_back(id.toUtf8());
    const QByteArray city = values.city.toUtf8(), zip = values.zip.toUtf8();
    QElapsedTimer timer;
    timer.start();
    const char* const keyParameter[] = {keyArray.constData()};
    PGresult* rows = read.keys.empty() ? PQexec(pg, read.sql.constData())
                                       : PQexecParams(pg, read.sql.constData(), 1, nullptr,
                                                      keyParameter, nullptr, nullptr, 0);
    bool ok = PQresultStatus(rows) == PGRES_TUPLES_OK;
    qint64 bytes = 0;
    const int count = PQntuples(rows);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < 7; ++c) bytes += PQgetlength(rows, r, c);
    PQclear(rows);
    ok = ok && bench::execLibpq(pg, "BEGIN");
    PGresult* prepared = PQprepare(pg, "", "UPDATE authors SET city = $1, zip = $2 WHERE au_id = $3", 3, nullptr);
    ok = ok && PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    int changed = 0;
    for (const QByteArray& key : keys) {
        const char* const parameters[] = {city.constData(), zip.constData(), key.constData()};
        PGresult* result = PQexecPrepared(pg, "", 3, parameters, nullptr, nullptr, 0);
        ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
        changed += std::atoi(PQcmdTuples(result));
        PQclear(result);
    }
    ok = bench::execLibpq(pg, ok ? "COMMIT" : "ROLLBACK") && ok;
    const double seconds = secondsOf(timer);
    if (!ok || bytes == 0 || changed != int(keys.size()))
        std::printf("the raw libpq round failed\n");
    return seconds;
}

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLWCHAR* wide(const QString& text) {
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16()));
}

// The raw work through the unixODBC C API: the rows fetched in blocks into bound buffers, texts
// as UTF-8, the updates through one prepared statement with bound parameters.
[[gnu::noinline]] double rawOdbc(const pubs::sql::ConnectInfo& info, const QStringList& ids,
                                 const RoundValues& values) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QString text = bench::rawOdbcConnectionText(info);
    double seconds = 0;
    bool ok = succeeded(SQLDriverConnectW(dbc, nullptr, wide(text), SQLSMALLINT(text.size()), nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT));
    int changed = 0;
    if (ok) {
        const Read read = readOf(ids, keyMarkers(ids.size()));
        std::vector<SQLLEN> keyLengths;
        for (const QByteArray& key : read.keys) keyLengths.push_back(key.size());
        const QByteArray city = values.city.toUtf8(), zip = values.zip.toUtf8();
        QElapsedTimer timer;
        timer.start();
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        constexpr SQLULEN kRows = 256;
        constexpr SQLLEN kWidth = 4 * 40 + 4;
        std::vector<char> buffers(7 * kRows * kWidth);
        std::vector<SQLLEN> lengths(7 * kRows);
        SQLULEN fetched = 0;
        SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (SQLUSMALLINT c = 0; c < 7; ++c)
            SQLBindCol(st, c + 1, SQL_C_CHAR, buffers.data() + c * kRows * kWidth, kWidth, lengths.data() + c * kRows);
        for (std::size_t k = 0; k < read.keys.size(); ++k)
            SQLBindParameter(st, SQLUSMALLINT(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 11,
                             0, const_cast<char*>(read.keys[k].constData()), keyLengths[k],
                             &keyLengths[k]);
        ok = succeeded(
            SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(read.sql.constData())),
                          SQLINTEGER(read.sql.size())));
        qint64 bytes = 0;
        while (ok && succeeded(SQLFetch(st)))
            for (SQLULEN i = 0; i < 7 * kRows; ++i)
                bytes += i % kRows < fetched ? std::max<SQLLEN>(lengths[i], 0) : 0;
        SQLFreeHandle(SQL_HANDLE_STMT, st);

        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const char* update = "UPDATE authors SET city = ?, zip = ? WHERE au_id = ?";
        ok = ok && succeeded(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(update)), SQL_NTS));
        char key[16] = {};
        SQLLEN cityLength = city.size(), zipLength = zip.size(), keyLength = 0;
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0,
                         const_cast<char*>(city.constData()), cityLength, &cityLength);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 5, 0,
                         const_cast<char*>(zip.constData()), zipLength, &zipLength);
        SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 11, 0, key, sizeof key, &keyLength);
        for (const QString& id : ids) {
            const QByteArray bytesOfKey = id.toLatin1();
            std::copy(bytesOfKey.begin(), bytesOfKey.end(), key);
            keyLength = bytesOfKey.size();
            ok = ok && succeeded(SQLExecute(st));
            SQLLEN rows = 0;
            SQLRowCount(st, &rows);
            changed += int(rows);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        ok = ok && succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
        seconds = secondsOf(timer);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        ok = ok && bytes > 0;
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (!ok || changed != int(ids.size()))
        std::printf("the raw ODBC round failed\n");
    return seconds;
}

// Edits the city and zip of each of the authors through the window's dialog, as a user does.
void editAuthors(frmMain& w, const QStringList& ids, const RoundValues& values) {
    pubs::forms::DialogResponder responder([&](QDialog& dialog) {
        auto& d = static_cast<frmDetails&>(dialog);
        d.txtCity->setText(values.city);
        d.txtZip->setText(values.zip);
        d.cmdOK->click();
    });
    for (const QString& id : ids) {
        w.penroll->setSelectedItem(w.penroll->find(id));
        QTest::keyClick(w.penroll, Qt::Key_Return);
    }
}

int countWith(const TestDatabase& db, const RoundValues& values) {
    return db.query(QStringLiteral("select count(*) from authors where city = ? and zip = ?"),
                    {values.city, values.zip})[0][0].toInt();
}

// The heap that a batch recordset over the whole table holds beyond the window, per row: walked
// to the end with the edits set and not yet sent, and at half way through the walk.
struct RecordsetHeap {
    double walked = 0, halfWay = 0;
};
RecordsetHeap measureRecordset(const TestDatabase& db, const QStringList& ids, qint64 rows) {
    RecordsetHeap heap;
    pubs::ado::Connection cn;
    cn.Open(pubs::connection_text::build(db.connectInfo()));
    {
        // The connection's own caches fill on a first read, with or without a recordset.
        pubs::ado::Recordset warm = cn.Execute(QStringLiteral("authors"), nullptr, pubs::ado::adCmdTable);
        while (!warm.Eof()) warm.MoveNext();
    }
    const QSet<QString> edited(ids.begin(), ids.end());
    const qint64 before = heapInUse();
    pubs::ado::Recordset rs;
    rs.Open(QStringLiteral("authors"), cn, pubs::ado::adOpenKeyset, pubs::ado::adLockBatchOptimistic,
            pubs::ado::adCmdTable);
    const pubs::ado::Field id = rs.Fields(QStringLiteral("au_id"));
    qint64 walked = 0;
    while (!rs.Eof()) {
        if (edited.contains(id.Value().toString()))
            rs.Fields(QStringLiteral("city")).SetValue(QStringLiteral("Measured"));
        rs.MoveNext();
        if (++walked == rows / 2)
            heap.halfWay = double(heapInUse() - before) / double(rows);
    }
    heap.walked = double(heapInUse() - before) / double(rows);
    rs.Close();
    cn.Close();
    return heap;
}

bool run(pubs::testing::TestEngine engine, qint64 rows, int edits, int rounds) {
    const bool server = engine == pubs::testing::TestEngine::PostgreSQL;
    qputenv("PUBS_TEST_ENGINE", server ? "postgresql" : "sqlite");
    QString skipReason;
    const auto db = TestDatabase::create(pubs::sql::embedded::Contents::Schema, &skipReason);
    if (!db) {
        std::printf("%s: skipped, %s\n", qPrintable(pubs::testing::engineName(engine)), qPrintable(skipReason));
        return false;
    }
    pubs::sql::embedded::addSyntheticAuthors(*db->openDriver(), rows);
    QStringList ids;
    for (const QVariantList& row : db->query(QStringLiteral("select au_id from authors order by au_id")))
        ids.append(row[0].toString());
    QStringList edited;
    for (qint64 i = 0; i < edits; ++i) edited.append(ids[i * ids.size() / edits]);
    bench::PgConnection pg = server ? bench::connectLibpq(db->connectInfo()) : nullptr;
    if (server && !pg)
        return false;

    pubs::forms::MessageRecorder messages;
    pubs::forms::ConflictResponder conflicts;  // none expected: a view would wait for an answer
    // A window of its own each round, loaded before the clock as a user opens it: the raw
    // contenders write the same authors in between, which a window loaded earlier would meet
    // as another user's changes.
    std::unique_ptr<frmMain> w;
    const auto openWindow = [&w] {
        w = std::make_unique<frmMain>();
        w->load();
        w->show();
    };
    bench::Rounds r;
    // Each contender counts its own rounds, so that every round writes new values.
    const auto counted = [&](int contender, auto&& work) {
        return [&, contender, work, round = 0]() mutable {
            const RoundValues values = roundValues(contender, ++round);
            const double seconds = work(values);
            if (countWith(*db, values) != edits)
                std::printf("%s did not send the edits\n", r.name(contender).c_str());
            return seconds;
        };
    };
    const int apply = r.add("Sheafsend Apply", counted(0, [&](const RoundValues& values) {
        openWindow();
        editAuthors(*w, edited, values);
        QCoreApplication::processEvents();  // the list repaints its edited items, as between edits
        QElapsedTimer timer;
        timer.start();
        w->cmdApply->click();
        const double seconds = secondsOf(timer);
        if (!messages.requests().isEmpty())
            std::printf("Apply showed a message\n");
        if (!conflicts.shown().isEmpty())
            std::printf("Apply showed the conflict view\n");
        return seconds;
    }));
    int raw = -1, odbc = -1, checkedRaw = -1;
    if (server) {
        raw = r.add("libpq, server-prepared updates", counted(1, [&](const RoundValues& values) {
            return rawLibpq(pg.get(), edited, values);
        }));
        odbc = r.add("unixODBC C API", counted(2, [&](const RoundValues& values) {
            return rawOdbc(db->connectInfo(), edited, values);
        }));
    } else {
        raw = r.add("SQLite C API (NOMUTEX)", counted(1, [&](const RoundValues& values) {
                        return rawSqlite(db->connectInfo().location, edited, values, Check::None);
                    }));
        checkedRaw = r.add(
            "the same with Apply's check (a reference)", counted(2, [&](const RoundValues& values) {
                return rawSqlite(db->connectInfo().location, edited, values, Check::OfEveryValue);
            }));
    }
    r.run(rounds);

    openWindow();
    editAuthors(*w, edited, roundValues(9, 0));  // the list as a user leaves it, edits made
    const RecordsetHeap heap = measureRecordset(*db, edited, rows);
    w.reset();

    std::printf("%s, %lld rows, %d edited, %d rounds (median [min .. max])\n",
                qPrintable(pubs::testing::engineName(engine)), rows, edits, rounds);
    r.printTimes();
    std::printf("ratios, round by round:\n");
    r.printRatio(apply, raw, server ? 1.5 : 1.3);
    for (const int reference : {odbc, checkedRaw})
        if (reference >= 0)
            r.printRatio(apply, reference, 0);
    std::printf(
        "batch recordset over the whole table, walked, edits pending: %6.1f bytes/row (target at "
        "most 150)\n",
        heap.walked);
    std::printf("the same at half way through the walk:                       %6.1f bytes/row\n\n",
                heap.halfWay);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sheafsend"));
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int edits = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 7;
    try {
        for (const auto engine : {pubs::testing::TestEngine::SQLite, pubs::testing::TestEngine::PostgreSQL})
            run(engine, rows, edits, rounds);
    } catch (const pubs::sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
