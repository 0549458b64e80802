// Sheafsend's Apply over many authors, some of them edited, against the raw engine doing the
// work that is needed, in the same run: read the key and the six columns of every row, then
// update the edited rows by key with bound values in one transaction. Runs on the embedded
// SQLite database and, when the test server's environment is set, on PostgreSQL (through the
// unixODBC C API with the suite's driver options). Rounds of the two are interleaved; each
// keeps its best. Also prints the heap that the open batch recordset holds per row, over the
// window with its list filled and its edits made.
//
//   bench_sheafsend_apply [rows [edited]]      (default 100000 and 1000)
//
// For PostgreSQL: `scripts/test-server start`, then source the file it prints.

#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "platform/forms/list_view.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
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
#include <vector>

namespace {

using pubs::batch_update::frmDetails;
using pubs::batch_update::frmMain;
using pubs::testing::TestDatabase;

qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The values one round gives the edited authors: each round changes them again.
struct RoundValues {
    QString city, zip;
};
RoundValues roundValues(bool byApply, int round) {
    return {QStringLiteral("%1 round %2").arg(byApply ? QStringLiteral("Apply") : QStringLiteral("Raw")).arg(round),
            QString::number(round % 10) + (byApply ? QStringLiteral("0000") : QStringLiteral("1111"))};
}

// The raw work on SQLite, over a connection of its own opened before the clock starts.
double rawSqlite(const QString& path, const QStringList& ids, const RoundValues& values) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors",
                       -1, &select, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int c = 0; c < 7; ++c) {
            sqlite3_column_text(select, c);
            bytes += sqlite3_column_bytes(select, c);
        }
    sqlite3_finalize(select);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE authors SET city = ?, zip = ? WHERE au_id = ?", -1, &update, nullptr);
    const QByteArray city = values.city.toUtf8(), zip = values.zip.toUtf8();
    for (const QString& id : ids) {
        const QByteArray key = id.toUtf8();
        sqlite3_bind_text(update, 1, city.constData(), int(city.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 2, zip.constData(), int(zip.size()), SQLITE_STATIC);
        sqlite3_bind_text(update, 3, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    if (rc != SQLITE_OK || bytes == 0)
        std::printf("the raw SQLite round failed\n");
    return seconds;
}

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLWCHAR* wide(const QString& text) {
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.utf16()));
}

// The raw work on PostgreSQL through the ODBC C API: the rows fetched in blocks into bound
// buffers, the updates through one prepared statement with bound parameters.
double rawOdbc(const pubs::sql::ConnectInfo& info, const QStringList& ids, const RoundValues& values) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const QString text = pubs::sql::postgresConnectionText(info);
    double seconds = 0;
    bool ok = succeeded(SQLDriverConnectW(dbc, nullptr, wide(text), SQLSMALLINT(text.size()), nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT));
    if (ok) {
        QElapsedTimer timer;
        timer.start();
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        constexpr SQLULEN kRows = 256;
        constexpr SQLLEN kWidth = 2 * 41;
        std::vector<SQLWCHAR> buffers(7 * kRows * (kWidth / 2));
        std::vector<SQLLEN> lengths(7 * kRows);
        SQLULEN fetched = 0;
        SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRows), 0);
        SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (SQLUSMALLINT c = 0; c < 7; ++c)
            SQLBindCol(st, c + 1, SQL_C_WCHAR, buffers.data() + c * kRows * (kWidth / 2), kWidth,
                       lengths.data() + c * kRows);
        const QString select = QStringLiteral("SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors");
        ok = succeeded(SQLExecDirectW(st, wide(select), SQLINTEGER(select.size())));
        qint64 bytes = 0;
        while (ok && succeeded(SQLFetch(st)))
            for (SQLULEN i = 0; i < 7 * kRows; ++i)
                bytes += i % kRows < fetched ? std::max<SQLLEN>(lengths[i], 0) : 0;
        SQLFreeHandle(SQL_HANDLE_STMT, st);

        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        const QString update = QStringLiteral("UPDATE authors SET city = ?, zip = ? WHERE au_id = ?");
        ok = ok && succeeded(SQLPrepareW(st, wide(update), SQLINTEGER(update.size())));
        QString city = values.city, zip = values.zip, id;
        SQLLEN cityLength = city.size() * 2, zipLength = zip.size() * 2, idLength = 0;
        std::vector<SQLWCHAR> idBuffer(16);
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, wide(city), cityLength, &cityLength);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 5, 0, wide(zip), zipLength, &zipLength);
        SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 11, 0, idBuffer.data(),
                         SQLLEN(idBuffer.size() * 2), &idLength);
        for (const QString& key : ids) {
            std::copy(key.utf16(), key.utf16() + key.size(), idBuffer.begin());
            idLength = key.size() * 2;
            ok = ok && succeeded(SQLExecute(st));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        ok = ok && succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
        seconds = timer.nsecsElapsed() / 1e9;
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        ok = ok && bytes > 0;
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (!ok)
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

struct Figures {
    double apply = 1e9, raw = 1e9;
    double bytesPerRow = 0, walkBytesPerRow = 0;
};

// The heap the open batch recordset holds beyond the window: walked to the end with the edits
// set and not yet sent, and at half way through the walk.
void measureRecordset(const TestDatabase& db, const QStringList& ids, qint64 rows, Figures& f) {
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
            f.walkBytesPerRow = double(heapInUse() - before) / rows;
    }
    f.bytesPerRow = double(heapInUse() - before) / rows;
    rs.Close();
    cn.Close();
}

bool run(pubs::testing::TestEngine engine, qint64 rows, int edits, Figures& f) {
    qputenv("PUBS_TEST_ENGINE", engine == pubs::testing::TestEngine::PostgreSQL ? "postgresql" : "sqlite");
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

    pubs::forms::MessageRecorder messages;
    frmMain w;
    w.load();
    w.show();
    for (int round = 1; round <= 4; ++round) {
        const RoundValues ours = roundValues(true, round), raw = roundValues(false, round);
        editAuthors(w, edited, ours);
        QCoreApplication::processEvents();  // the list repaints its edited items, as between edits
        QElapsedTimer timer;
        timer.start();
        w.cmdApply->click();
        f.apply = std::min(f.apply, timer.nsecsElapsed() / 1e9);
        if (countWith(*db, ours) != edits || !messages.requests().isEmpty())
            std::printf("Apply did not send the edits\n");
        f.raw = std::min(f.raw, engine == pubs::testing::TestEngine::SQLite
                                    ? rawSqlite(db->connectInfo().location, edited, raw)
                                    : rawOdbc(db->connectInfo(), edited, raw));
        if (countWith(*db, raw) != edits)
            std::printf("the raw round did not send the edits\n");
    }
    editAuthors(w, edited, roundValues(true, 0));  // the list as a user leaves it, edits made
    measureRecordset(*db, edited, rows, f);
    w.close();
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sheafsend"));
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int edits = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    std::printf("rows: %lld, edited: %d\n", rows, edits);
    const struct {
        pubs::testing::TestEngine engine;
        double target;
    } engines[] = {{pubs::testing::TestEngine::SQLite, 1.5}, {pubs::testing::TestEngine::PostgreSQL, 2.0}};
    try {
        for (const auto& [engine, target] : engines) {
            Figures f;
            if (!run(engine, rows, edits, f))
                continue;
            std::printf("%s\n", qPrintable(pubs::testing::engineName(engine)));
            std::printf("    raw engine:          %8.3f s\n", f.raw);
            std::printf("    Sheafsend Apply:     %8.3f s\n", f.apply);
            std::printf("    Apply / raw:         %8.2f    (target at most %.1f)\n", f.apply / f.raw, target);
            std::printf("    open batch recordset, walked, edits pending: %6.1f bytes/row (target at most 150)\n",
                        f.bytesPerRow);
            std::printf("    the same at half way through the walk:       %6.1f bytes/row\n", f.walkBytesPerRow);
        }
    } catch (const pubs::sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
