// The stored-procedure clients over many rows of the embedded database, each against the
// SQLite C API running the same procedure's query (read from the procedure catalogue) and
// reading its rows into strings, in the same run:
//   Treeroll's FillTree over every title-author row, in both arrangements (time, and the heap
//   the tree holds per node once filled, and once shown and scrolled to its end);
//   Tithelist's command for a percentage that every row has (time of the command with its
//   rows read, and of the whole selection with the list filled).
// Contenders take turns, and each keeps its best of a few runs.
//
//   bench_procedure_clients [titles]      (default 50000, with two authors each: 100000 rows)

#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/settings.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/tree_view.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/testing/test_database.h"
#include "procedure_clients/tithelist/frm_main.h"
#include "procedure_clients/treeroll/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kPercentage = 50;

qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Titles of some thirty characters with two authors each; every author, named uniquely, on
// five titles; every row at the same royalty percentage.
void fill(const QString& path, int titles) {
    const int authors = qMax(2, titles * 2 / 5);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // printf's patterns hold '%', so the counts are joined in rather than filled in by arg().
    const QByteArray authorCount = QByteArray::number(authors);
    const QByteArray script =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + authorCount + " - 1) "
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) "
        "SELECT printf('%03d-%02d-%04d', 900 + i / 1000000, i / 10000 % 100, i % 10000), "
        "       (CASE i % 4 WHEN 0 THEN 'Holloway' WHEN 1 THEN 'Fenwick' WHEN 2 THEN 'Garrison' "
        "        ELSE 'Abbott' END) || i, 'Ann', '415 555-0100', 1 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(titles) + " - 1) "
        "INSERT INTO titles (title_id, title, type, pub_id, pubdate) "
        "SELECT printf('T%05d', i), 'Notes on the Quiet Ledger, Part ' || i, 'business', NULL, "
        "       '1991-06-12' FROM n;"
        "INSERT INTO titleauthor (au_id, title_id, au_ord, royaltyper) "
        "SELECT a.au_id, t.title_id, k.ord, " + QByteArray::number(kPercentage) + " "
        "FROM (SELECT title_id, CAST(substr(title_id, 2) AS integer) AS i FROM titles) t "
        "JOIN (SELECT 1 AS ord UNION ALL SELECT 2) k "
        "JOIN (SELECT au_id, row_number() OVER (ORDER BY au_id) - 1 AS j FROM authors) a "
        "ON a.j = (t.i * 2 + k.ord - 1) % " + authorCount + ";"
        "COMMIT;";
    if (sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "cannot fill the database: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
}

// The raw engine, opened with the suite driver's flags (SQLITE_OPEN_NOMUTEX): the rows
// statement of a catalogue procedure, its markers bound, its rows read into strings.
struct RawEngine {
    explicit RawEngine(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    ~RawEngine() { sqlite3_close(db); }

    QByteArray rowsStatement(const char* procedure) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT StatementText FROM ProcedureStatements "
                               "WHERE ProcedureName = ? AND Kind = 'rows'", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, procedure, -1, SQLITE_STATIC);
        QByteArray text;
        if (sqlite3_step(st) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return text;
    }

    qint64 read(const QByteArray& sql) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_int(st, 1, kPercentage);
        qint64 characters = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c)
                characters += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                sqlite3_column_bytes(st, c)).size();
        }
        sqlite3_finalize(st);
        return characters;
    }

    sqlite3* db = nullptr;
};

struct Best {
    double time = 1e9;
    void keep(double t) { time = qMin(time, t); }
};

struct TreeFigures {
    Best fill;
    qint64 filledBytes = 0, shownBytes = 0;
    int nodes = 0;
};

// The heap a connection holds once it has run the procedure and read its rows (SQLite's page
// cache, mostly), which a window's connection holds as well and is no part of its tree.
qint64 connectionBytes() {
    const qint64 before = heapInUse();
    pubs::ado::Connection connection;
    pubs::settings::openConfiguredConnection(connection);
    {
        pubs::ado::Recordset rows =
            connection.Execute(QStringLiteral("GetTitleAuthorList"), nullptr, pubs::ado::adCmdStoredProc);
        while (!rows.Eof())
            rows.MoveNext();
    }
    return heapInUse() - before;
}

// Treeroll's load (the connection and FillTree in the Title Author arrangement), then its
// switch to Author Title, which clears the tree and fills it anew; each until the window shows
// the tree. The window is on screen before, so its own start (a backing store, fonts) is no
// part of the figures.
void treerollRun(TreeFigures& titleAuthor, TreeFigures& authorTitle) {
    auto window = std::make_unique<pubs::treeroll::frmMain>();
    window->show();
    QCoreApplication::processEvents();
    const qint64 before = heapInUse() + connectionBytes();
    titleAuthor.fill.keep(seconds([&] {
        window->load();
        QCoreApplication::processEvents();
    }));
    titleAuthor.filledBytes = heapInUse() - before;
    titleAuthor.nodes = window->treeResults->count();
    window->treeResults->scrollToBottom();
    QCoreApplication::processEvents();
    titleAuthor.shownBytes = heapInUse() - before;

    authorTitle.fill.keep(seconds([&] {
        window->optAuthorTitle->click();
        QCoreApplication::processEvents();
    }));
    authorTitle.nodes = window->treeResults->count();
}

double tithelistCommand(const QString& home) {
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home));
    pubs::ado::Connection connection;
    pubs::settings::openConfiguredConnection(connection);
    return seconds([&] {
        pubs::ado::Command command;
        command.SetActiveConnection(connection);
        command.SetCommandText(QStringLiteral("AuthorTitleByRoyalty"));
        command.SetCommandType(pubs::ado::adCmdStoredProc);
        using namespace pubs::ado;
        command.Parameters().Append(command.CreateParameter(QStringLiteral("Return"), adBoolean, adParamReturnValue, 0));
        command.Parameters().Append(command.CreateParameter(QStringLiteral("percentage"), adInteger, adParamInput, 0,
                                                            double(kPercentage)));
        command.Parameters().Append(command.CreateParameter(QStringLiteral("numrows"), adInteger, adParamOutput, 0));
        Recordset rows = command.Execute();
        const Field lastName = rows.Fields(QStringLiteral("au_lname"));
        const Field firstName = rows.Fields(QStringLiteral("au_fname"));
        const Field title = rows.Fields(QStringLiteral("title"));
        qint64 characters = 0;
        while (!rows.Eof()) {
            characters += lastName.Value().toString().size() + firstName.Value().toString().size() +
                          title.Value().toString().size();
            rows.MoveNext();
        }
        rows.Close();
        if (command.Parameters(QStringLiteral("numrows")).Value().toLongLong() == 0 || characters == 0)
            std::printf("the command found no rows\n");
    });
}

double tithelistSelection() {
    pubs::tithelist::frmMain window;
    window.load();
    const auto found = window.lstRoyalty->findItems(QString::number(kPercentage), Qt::MatchExactly);
    if (found.isEmpty())
        return 0;
    const int row = window.lstRoyalty->row(found.front());
    return seconds([&] {
        window.lstRoyalty->setCurrentRow(row);  // as a click does
        QCoreApplication::processEvents();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pubs::forms::setMessageResponder([](const pubs::forms::MessageRequest&) { return pubs::forms::Answer::Ok; });
    const int titles = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;

    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath(QStringLiteral("bench.db"));
    pubs::sql::embedded::createDatabase(path, pubs::sql::embedded::Contents::Schema);
    fill(path, titles);
    pubs::testing::writeSuiteSettings(
        home.path(), {QStringLiteral("SQLite"), path, QStringLiteral("pubs"), QStringLiteral("sa"), {}});
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));

    const RawEngine raw(path);
    const QByteArray titleAuthorSql = raw.rowsStatement("GetTitleAuthorList");
    const QByteArray authorTitleSql = raw.rowsStatement("GetAuthorTitleList");
    const QByteArray royaltySql = raw.rowsStatement("AuthorTitleByRoyalty");

    Best rawTitleAuthor, rawAuthorTitle, rawRoyalty, command, selection;
    TreeFigures titleAuthor, authorTitle;
    // Rounds interleaved; the first raw read also warms the page cache for everyone.
    for (int round = 0; round < 4; ++round) {
        rawTitleAuthor.keep(seconds([&] { raw.read(titleAuthorSql); }));
        treerollRun(titleAuthor, authorTitle);
        rawAuthorTitle.keep(seconds([&] { raw.read(authorTitleSql); }));
        rawRoyalty.keep(seconds([&] { raw.read(royaltySql); }));
        command.keep(tithelistCommand(home.path()));
        selection.keep(tithelistSelection());
    }

    const int rows = titles * 2;
    std::printf("rows: %d (titles %d)\n", rows, titles);
    std::printf("Treeroll, Title Author: raw query %.3f s, FillTree %.3f s, ratio %.2f  (target at most 1.5)\n",
                rawTitleAuthor.time, titleAuthor.fill.time, titleAuthor.fill.time / rawTitleAuthor.time);
    std::printf("Treeroll, Author Title: raw query %.3f s, FillTree %.3f s, ratio %.2f  (target at most 1.5)\n",
                rawAuthorTitle.time, authorTitle.fill.time, authorTitle.fill.time / rawAuthorTitle.time);
    std::printf("Treeroll tree, %d nodes: %.1f bytes/node filled and shown, %.1f scrolled to the end  "
                "(target at most 150)\n",
                titleAuthor.nodes, double(titleAuthor.filledBytes) / titleAuthor.nodes,
                double(titleAuthor.shownBytes) / titleAuthor.nodes);
    std::printf("Tithelist command: raw query %.3f s, command with its rows read %.3f s, ratio %.2f  "
                "(target at most 1.5)\n",
                rawRoyalty.time, command.time, command.time / rawRoyalty.time);
    std::printf("Tithelist selection with the list filled: %.3f s, ratio %.2f\n", selection.time,
                selection.time / rawRoyalty.time);
    return 0;
}
