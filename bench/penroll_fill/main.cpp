// Penroll's list fill of many authors from the embedded database against the strictest fair
// baselines, all in interleaved rounds of one run:
//   (a) the SQLite C API, opened with the suite driver's flags, storing the same columns of
//       every row in one UTF-8 buffer with offsets, both reserved once for the whole read: the
//       least a list must keep;
//   (b) the same read only touching the bytes: the engine's own limit;
//   (a*) (a) over "SELECT *", the statement Penroll's table source runs: the part of the gap
//       that the two columns the list does not show cost the engine;
//   (c) a QTreeWidget built the fast way: items made unparented with their texts and the key,
//       into a list reserved once, then added with one addTopLevelItems, with updates off and
//       uniform row heights; a reference, with no target.
// Prints each contender's median time with min and max, the ratios taken round by round, and
// the heap the filled list holds.
//
//   bench_penroll_fill [rows] [rounds]                 (default 1000000 rows, 5 rounds)
//   bench_penroll_fill --scale [small] [large] [rounds]
//        cost per row of Penroll's fill and of (a) at two sizes (default 1000000 and 3000000)
//   bench_penroll_fill --profile [rows] [runs] [store]
//        only Penroll's fill (or only the storing read), for a profiler such as
//        valgrind --tool=callgrind --toggle-collect='*frmAuthors::load*' (or '*storingRead*')

#include "author_list/frm_authors.h"
#include "bench/common/rounds.h"
#include "platform/forms/list_view.h"
#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/testing/test_database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kListColumns = "SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors";
constexpr const char* kTableSource = "SELECT * FROM authors";
constexpr int kColumnCount = 7;

qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double secondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

std::size_t listBytesOf(const QString& path);

// An embedded database of `rows` synthetic authors, with the suite's settings pointing at it.
class BenchDatabase {
public:
    explicit BenchDatabase(qint64 rows) : rows_(rows) {
        path_ = QDir(home_.path()).filePath(QStringLiteral("bench.db"));
        pubs::sql::embedded::createDatabase(path_, pubs::sql::embedded::Contents::Schema);
        auto driver = pubs::sql::embedded::open(path_);
        pubs::sql::embedded::addSyntheticAuthors(*driver, rows);
        pubs::testing::writeSuiteSettings(
            home_.path(), {QStringLiteral("SQLite"), path_, QStringLiteral("pubs"), QStringLiteral("sa"), {}});
        listBytes_ = listBytesOf(path_);
    }
    qint64 rows() const { return rows_; }
    const QString& path() const { return path_; }
    QString home() const { return home_.path(); }
    // The bytes of the list's texts of every row, which a storing read reserves.
    std::size_t listBytes() const { return listBytes_; }

private:
    QTemporaryDir home_;
    QString path_;
    qint64 rows_;
    std::size_t listBytes_ = 0;
};

// Steps through the authors with the C API, opened as the suite's driver opens a file, and
// hands `row` each row's statement, whose first columns are the list's.
template <class Row>
void forEachAuthor(const QString& path, Row&& row, const char* sql = kListColumns) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        row(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

std::string_view columnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(st, column))) : std::string_view();
}

std::size_t listBytesOf(const QString& path) {
    std::size_t bytes = 0;
    forEachAuthor(path, [&](sqlite3_stmt* st) {
        for (int c = 0; c < kColumnCount; ++c) bytes += columnText(st, c).size();
    });
    return bytes;
}

// (a): every text of every row in one buffer, each field's start in a table of offsets.
struct StoredRows {
    std::string bytes;
    std::vector<std::uint32_t> offsets;
};

// Out of line, like penrollFill(), so that a profiler can collect it alone.
[[gnu::noinline]] double storingRead(const BenchDatabase& database, qint64* heldBytes = nullptr,
                                     const char* sql = kListColumns) {
    const qint64 before = heldBytes ? heapInUse() : 0;
    QElapsedTimer timer;
    timer.start();
    auto rows = std::make_unique<StoredRows>();
    rows->bytes.reserve(database.listBytes());
    rows->offsets.reserve(std::size_t(database.rows()) * kColumnCount);
    // The table's columns are au_id, au_lname, au_fname, phone, address, city, state, zip, ...
    const bool wholeRow = sql == kTableSource;
    forEachAuthor(
        database.path(),
        [&](sqlite3_stmt* st) {
            for (int c = 0; c < kColumnCount; ++c) {
                rows->offsets.push_back(std::uint32_t(rows->bytes.size()));
                rows->bytes.append(columnText(st, wholeRow && c >= 3 ? c + 1 : c));
            }
        },
        sql);
    const double seconds = secondsOf(timer);
    if (heldBytes)
        *heldBytes = heapInUse() - before;
    if (rows->offsets.empty())
        std::printf("the storing read read no rows\n");
    return seconds;
}

// (b): each text's bytes looked at, nothing kept.
double touchingRead(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    std::size_t bytes = 0;
    unsigned char seen = 0;
    forEachAuthor(path, [&](sqlite3_stmt* st) {
        for (int c = 0; c < kColumnCount; ++c) {
            const std::string_view text = columnText(st, c);
            bytes += text.size();
            if (!text.empty())
                seen ^= static_cast<unsigned char>(text.front());
        }
    });
    const double seconds = secondsOf(timer);
    if (bytes == 0 && seen == 0)
        std::printf("the touching read read no rows\n");
    return seconds;
}

// (c)
double treeWidgetFill(const BenchDatabase& database, qint64* heldBytes = nullptr) {
    const qint64 before = heldBytes ? heapInUse() : 0;
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(5);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City"),
                           QStringLiteral("State"), QStringLiteral("Zip")});
    tree->setUniformRowHeights(true);
    QElapsedTimer timer;
    timer.start();
    tree->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items;
    items.reserve(database.rows());
    forEachAuthor(database.path(), [&](sqlite3_stmt* st) {
        const auto text = [st](int c) {
            const std::string_view bytes = columnText(st, c);
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        };
        // The texts as the item's constructor takes them: setting them one call a column ran a
        // third slower in these rounds at 1M rows, though faster when run alone.
        auto* item = new QTreeWidgetItem(
            QStringList{text(1) + QStringLiteral(", ") + text(2), text(3), text(4), text(5), text(6)});
        item->setData(0, Qt::UserRole, text(0));
        items.append(item);
    });
    tree->addTopLevelItems(items);
    tree->setUpdatesEnabled(true);
    const double seconds = secondsOf(timer);
    if (heldBytes)
        *heldBytes = heapInUse() - before;
    if (tree->topLevelItemCount() == 0)
        std::printf("the tree widget read no rows\n");
    return seconds;
}

// Penroll's load handler on a window of its own.
[[gnu::noinline]] double penrollFill(const BenchDatabase& database, qint64* heldBytes = nullptr, qint64* shownBytes = nullptr) {
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(database.home()));
    auto window = std::make_unique<pubs::author_list::frmAuthors>();
    const qint64 before = heldBytes ? heapInUse() : 0;
    QElapsedTimer timer;
    timer.start();
    window->load();
    const double seconds = secondsOf(timer);
    if (window->penroll->count() != database.rows())
        std::printf("Penroll read %d rows of %lld\n", window->penroll->count(), database.rows());
    if (heldBytes)
        *heldBytes = heapInUse() - before;
    if (shownBytes) {
        window->show();
        QCoreApplication::processEvents();
        window->penroll->scrollToBottom();
        QCoreApplication::processEvents();
        *shownBytes = heapInUse() - before;
    }
    return seconds;
}

int compare(qint64 rows, int rounds) {
    const BenchDatabase database(rows);
    storingRead(database);  // reads the file into the page cache

    bench::Rounds r;
    const int store =
        r.add("(a) SQLite C API, stored in one buffer", [&] { return storingRead(database); });
    const int touch = r.add("(b) SQLite C API, bytes only touched", [&] { return touchingRead(database.path()); });
    const int wholeRows = r.add("(a*) as (a), over SELECT *",
                                [&] { return storingRead(database, nullptr, kTableSource); });
    const int tree =
        r.add("(c) QTreeWidget, the fast way", [&] { return treeWidgetFill(database); });
    const int penroll = r.add("Penroll list fill", [&] { return penrollFill(database); });
    r.run(rounds);

    qint64 penrollHeld = 0, penrollShown = 0, storeHeld = 0, treeHeld = 0;
    penrollFill(database, &penrollHeld, &penrollShown);
    storingRead(database, &storeHeld);
    treeWidgetFill(database, &treeHeld);

    std::printf("rows: %lld, rounds: %d (median [min .. max])\n", rows, rounds);
    r.printTimes();
    std::printf("ratios, round by round:\n");
    r.printRatio(penroll, store, 1.3, "Penroll / (a) storing read");
    r.printRatio(penroll, touch, 0, "Penroll / (b) touching read");
    r.printRatio(penroll, wholeRows, 0, "Penroll / (a*) storing read over SELECT *");
    r.printRatio(penroll, tree, 0, "Penroll / (c) QTreeWidget");
    std::printf("heap held, bytes per row:\n");
    std::printf("  Penroll filled %.1f (target at most 90), shown and scrolled %.1f\n",
                double(penrollHeld) / double(rows), double(penrollShown) / double(rows));
    std::printf("  (a) %.1f, (c) %.1f; Penroll / (c) %.2f\n", double(storeHeld) / double(rows),
                double(treeHeld) / double(rows), double(penrollHeld) / double(treeHeld));
    return 0;
}

int scale(qint64 small, qint64 large, int rounds) {
    const BenchDatabase smallDatabase(small);
    const BenchDatabase largeDatabase(large);
    storingRead(smallDatabase);
    storingRead(largeDatabase);

    bench::Rounds r;
    const int penrollSmall = r.add("Penroll list fill, " + std::to_string(small) + " rows",
                                   [&] { return penrollFill(smallDatabase); });
    const int penrollLarge = r.add("Penroll list fill, " + std::to_string(large) + " rows",
                                   [&] { return penrollFill(largeDatabase); });
    const int storeSmall = r.add("(a) storing read, " + std::to_string(small) + " rows",
                                 [&] { return storingRead(smallDatabase); });
    const int storeLarge = r.add("(a) storing read, " + std::to_string(large) + " rows",
                                 [&] { return storingRead(largeDatabase); });
    r.run(rounds);

    const auto perRow = [&](int a, int b) { return r.ratio(a, b, double(large), double(small)); };
    const bench::Spread penroll = perRow(penrollLarge, penrollSmall);
    const bench::Spread store = perRow(storeLarge, storeSmall);
    std::printf("rows: %lld and %lld, rounds: %d (median [min .. max])\n", small, large, rounds);
    r.printTimes();
    std::printf("cost per row at %lld rows / at %lld rows, round by round:\n", large, small);
    std::printf("  Penroll list fill   %5.3f   [%.3f .. %.3f]   target at most 1.05\n", penroll.median,
                penroll.min, penroll.max);
    std::printf("  (a) storing read    %5.3f   [%.3f .. %.3f]\n", store.median, store.min, store.max);
    return 0;
}

int profile(qint64 rows, int runs, bool store) {
    const BenchDatabase database(rows);
    for (int i = 0; i < runs; ++i) {
        if (store)
            std::printf("storing read: %.3f s\n", storingRead(database));
        else
            std::printf("Penroll list fill: %.3f s\n", penrollFill(database));
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString mode = !args.isEmpty() && args.first().startsWith(QStringLiteral("--")) ? args.takeFirst() : QString();
    const auto number = [&](int at, qint64 fallback) { return at < args.size() ? args[at].toLongLong() : fallback; };
    if (mode == QStringLiteral("--scale"))
        return scale(number(0, 1000000), number(1, 3000000), int(number(2, 5)));
    if (mode == QStringLiteral("--profile"))
        return profile(number(0, 1000000), int(number(1, 3)), args.value(2) == QStringLiteral("store"));
    if (!mode.isEmpty()) {
        std::fprintf(stderr, "unknown option %s\n", qPrintable(mode));
        return 2;
    }
    return compare(number(0, 1000000), int(number(1, 5)));
}
