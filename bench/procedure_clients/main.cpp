// The stored-procedure clients over many rows of the embedded database, each against the
// SQLite C API (opened SQLITE_OPEN_NOMUTEX, as the suite's driver opens a file) running the same
// procedure's query (read from the procedure catalogue) and storing its texts as UTF-8 in one
// buffer with a table of offsets, both reserved once from sizes measured before the clock, in
// the same run:
//   Treeroll's FillTree over every title-author row, in both arrangements (time, and the heap
//   the tree holds per node once filled, and once shown and scrolled to its end);
//   Tithelist's command for a percentage that every row has (time of the command with its
//   rows read, and of the whole selection with the list filled).
// Contenders take turns, round by round; each shows its best round, and each ratio is taken
// between the runs of the same round, its median with min and max.
//
//   bench_procedure_clients [titles] [rounds]   (default 50000, with two authors each: 100000
//                                                rows; 5 rounds)
//   bench_procedure_clients --profile [titles] [raw-title-author | raw-author-title | treeroll]
//        one contender once, for a profiler such as valgrind --tool=callgrind
//        --toggle-collect='*RawEngine::read*' (Treeroll: '*treeroll::frmMain::load*' for Title
//        Author, '*treeroll::frmMain::optionToggled*' for Author Title)

#include "bench/common/rounds.h"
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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The bytes and the number of the texts a read stores, measured before a clock starts.
struct ReadSize {
    std::size_t bytes = 0;
    std::size_t values = 0;
};

// A read's texts: every value's UTF-8 bytes in one buffer, each value's start in a table of
// offsets, the least a client that keeps the rows must hold.
struct StoredTexts {
    std::string bytes;
    std::vector<std::uint32_t> offsets;
};

// The raw engine, opened with the suite driver's flags (SQLITE_OPEN_NOMUTEX): the rows
// statement of a catalogue procedure, its markers bound, its rows' texts stored in one buffer
// reserved once for the whole read.
struct RawEngine {
    static constexpr int kColumns = 3;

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

    // Hands `value` every text of every row, as the engine's UTF-8 bytes.
    template <class Value>
    void forEachText(const QByteArray& sql, Value&& value) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_int(st, 1, kPercentage);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                value(text ? std::string_view(text, std::size_t(sqlite3_column_bytes(st, c))) : std::string_view());
            }
        }
        sqlite3_finalize(st);
    }

    ReadSize measure(const QByteArray& sql) const {
        ReadSize size;
        forEachText(sql, [&](std::string_view text) {
            size.bytes += text.size();
            ++size.values;
        });
        return size;
    }

    // The statement run and its texts stored, in a buffer and a table reserved to `size`. Out of
    // line, so that a profiler can collect it alone (see --profile).
    [[gnu::noinline]] std::size_t read(const QByteArray& sql, const ReadSize& size) const {
        StoredTexts stored;
        stored.bytes.reserve(size.bytes);
        stored.offsets.reserve(size.values);
        forEachText(sql, [&](std::string_view text) {
            stored.offsets.push_back(std::uint32_t(stored.bytes.size()));
            stored.bytes.append(text);
        });
        return stored.offsets.size();
    }

    sqlite3* db = nullptr;
};

// A statement of the raw engine with the size of its texts.
struct RawQuery {
    RawQuery(const RawEngine& raw, const char* procedure)
        : raw(raw), sql(raw.rowsStatement(procedure)), size(raw.measure(sql)) {}
    double seconds() const;

    const RawEngine& raw;
    const QByteArray sql;
    const ReadSize size;
};

double RawQuery::seconds() const {
    std::size_t values = 0;
    const double time = ::seconds([&] { values = raw.read(sql, size); });
    if (values != size.values)
        std::printf("the raw read stored %zu texts of %zu\n", values, size.values);
    return time;
}

// A contender's time of every round.
struct Times {
    std::vector<double> rounds;
    void keep(double t) { rounds.push_back(t); }
    double best() const { return *std::min_element(rounds.begin(), rounds.end()); }
};

// A contender's best time against the raw query's, and their ratio taken round by round.
void printRatio(const char* what, const char* mine, const Times& contender, const Times& raw, double target) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < std::min(contender.rounds.size(), raw.rounds.size()); ++r)
        ratios.push_back(contender.rounds[r] / raw.rounds[r]);
    const bench::Spread ratio = bench::spreadOf(ratios);
    std::printf("%s: raw query %.3f s, %s %.3f s (best of the rounds); ratio, round by round, %.2f [%.2f .. %.2f]",
                what, raw.best(), mine, contender.best(), ratio.median, ratio.min, ratio.max);
    if (target > 0)
        std::printf("  (target at most %.2f)", target);
    std::printf("\n");
}

struct TreeFigures {
    Times fill;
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
    QByteArrayList args;
    for (int i = 1; i < argc; ++i)
        args.append(argv[i]);
    const bool profile = !args.isEmpty() && args.front() == "--profile";
    if (profile)
        args.removeFirst();
    const int titles = args.size() > 0 ? args[0].toInt() : 50000;
    const int rounds = args.size() > 1 && !profile ? args[1].toInt() : 5;

    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath(QStringLiteral("bench.db"));
    pubs::sql::embedded::createDatabase(path, pubs::sql::embedded::Contents::Schema);
    fill(path, titles);
    pubs::testing::writeSuiteSettings(
        home.path(), {QStringLiteral("SQLite"), path, QStringLiteral("pubs"), QStringLiteral("sa"), {}});
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));

    const RawEngine raw(path);
    const RawQuery titleAuthorQuery(raw, "GetTitleAuthorList");
    const RawQuery authorTitleQuery(raw, "GetAuthorTitleList");
    const RawQuery royaltyQuery(raw, "AuthorTitleByRoyalty");

    Times rawTitleAuthor, rawAuthorTitle, rawRoyalty, command, selection;
    TreeFigures titleAuthor, authorTitle;
    if (profile) {
        const QByteArray which = args.value(1);
        if (which == "treeroll")
            treerollRun(titleAuthor, authorTitle);
        else
            (which == "raw-author-title" ? authorTitleQuery : titleAuthorQuery).seconds();
        return 0;
    }
    // Rounds interleaved; the sizes measured above have warmed the page cache for everyone.
    for (int round = 0; round < rounds; ++round) {
        rawTitleAuthor.keep(titleAuthorQuery.seconds());
        treerollRun(titleAuthor, authorTitle);
        rawAuthorTitle.keep(authorTitleQuery.seconds());
        rawRoyalty.keep(royaltyQuery.seconds());
        command.keep(tithelistCommand(home.path()));
        selection.keep(tithelistSelection());
    }

    const int rows = titles * 2;
    std::printf("rows: %d (titles %d), rounds: %d\n", rows, titles, rounds);
    printRatio("Treeroll, Title Author", "FillTree", titleAuthor.fill, rawTitleAuthor, 1.3);
    printRatio("Treeroll, Author Title", "FillTree", authorTitle.fill, rawAuthorTitle, 1.5);
    std::printf("Treeroll tree, %d nodes: %.1f bytes/node filled and shown, %.1f scrolled to the end  "
                "(target at most 150)\n",
                titleAuthor.nodes, double(titleAuthor.filledBytes) / titleAuthor.nodes,
                double(titleAuthor.shownBytes) / titleAuthor.nodes);
    printRatio("Tithelist", "command with its rows read", command, rawRoyalty, 1.5);
    printRatio("Tithelist", "selection with the list filled", selection, rawRoyalty, 0);
    return 0;
}
