// Penroll's list fill of many authors against two baselines in the same run:
//   (a) the SQLite C API reading the same rows and columns into strings,
//   (b) a QTreeWidget filled item by item with the same rows.
// Prints the three best times of a few runs, the heap each one holds afterwards, and the ratios.
//
//   bench_penroll_fill [rows]      (default 1000000)

#include "author_list/frm_authors.h"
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
#include <memory>

namespace {

qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

struct Figures {
    double seconds = 0;
    qint64 bytes = 0;
    qint64 shownBytes = 0;  // once the window is on screen and its list laid out
};

template <class Fill>
void forEachAuthor(const QString& path, Fill&& fill) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT au_id, au_lname, au_fname, address, city, state, zip FROM authors",
                       -1, &st, nullptr);
    auto text = [st](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    while (sqlite3_step(st) == SQLITE_ROW)
        fill(text(0), text(1), text(2), text(3), text(4), text(5), text(6));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

Figures rawRead(const QString& path) {
    const qint64 before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    qint64 characters = 0;
    forEachAuthor(path, [&](const QString& id, const QString& last, const QString& first,
                            const QString& address, const QString& city, const QString& state,
                            const QString& zip) {
        characters += id.size() + last.size() + first.size() + address.size() + city.size() +
                      state.size() + zip.size();
    });
    Figures f{timer.nsecsElapsed() / 1e9, heapInUse() - before};
    if (characters == 0)
        std::printf("no rows read\n");
    return f;
}

Figures treeWidgetFill(const QString& path) {
    const qint64 before = heapInUse();
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(5);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City"),
                           QStringLiteral("State"), QStringLiteral("Zip")});
    tree->setUniformRowHeights(true);
    QElapsedTimer timer;
    timer.start();
    forEachAuthor(path, [&](const QString& id, const QString& last, const QString& first,
                            const QString& address, const QString& city, const QString& state,
                            const QString& zip) {
        auto* item = new QTreeWidgetItem(tree.get());
        item->setText(0, last + QStringLiteral(", ") + first);
        item->setData(0, Qt::UserRole, id);
        item->setText(1, address);
        item->setText(2, city);
        item->setText(3, state);
        item->setText(4, zip);
    });
    Figures f{timer.nsecsElapsed() / 1e9, 0};
    f.bytes = heapInUse() - before;
    return f;
}

Figures penrollFill(const QString& home) {
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home));
    auto window = std::make_unique<pubs::author_list::frmAuthors>();
    const qint64 before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    window->load();
    Figures f{timer.nsecsElapsed() / 1e9, 0};
    f.bytes = heapInUse() - before;
    if (window->penroll->count() == 0)
        std::printf("Penroll read no rows\n");
    window->show();
    QCoreApplication::processEvents();
    window->penroll->scrollToBottom();
    QCoreApplication::processEvents();
    f.shownBytes = heapInUse() - before;
    return f;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath(QStringLiteral("bench.db"));
    {
        pubs::sql::embedded::createDatabase(path, pubs::sql::embedded::Contents::Schema);
        auto driver = pubs::sql::embedded::open(path);
        pubs::sql::embedded::addSyntheticAuthors(*driver, rows);
    }
    pubs::testing::writeSuiteSettings(
        home.path(), {QStringLiteral("SQLite"), path, QStringLiteral("pubs"), QStringLiteral("sa"), {}});

    // Each contender runs several times and keeps its best time: the first run of the baseline
    // also warms the page cache, so every contender reads from memory.
    const auto best = [](int runs, auto&& measure) {
        Figures kept = measure();
        for (int i = 1; i < runs; ++i) {
            const Figures next = measure();
            if (next.seconds < kept.seconds)
                kept = next;
        }
        return kept;
    };
    const Figures raw = best(4, [&] { return rawRead(path); });
    const Figures penroll = best(3, [&] { return penrollFill(home.path()); });
    const Figures tree = best(2, [&] { return treeWidgetFill(path); });

    std::printf("rows: %lld\n", rows);
    std::printf("(a) SQLite C API into strings: %8.3f s  %10.1f bytes/row held\n", raw.seconds,
                double(raw.bytes) / rows);
    std::printf("(b) QTreeWidget item by item:  %8.3f s  %10.1f bytes/row held\n", tree.seconds,
                double(tree.bytes) / rows);
    std::printf("    Penroll shown and scrolled:            %10.1f bytes/row held\n",
                double(penroll.shownBytes) / rows);
    std::printf("    Penroll list fill:          %8.3f s  %10.1f bytes/row held\n", penroll.seconds,
                double(penroll.bytes) / rows);
    std::printf("Penroll time / (a):  %.2f  (target at most 1.6)\n", penroll.seconds / raw.seconds);
    std::printf("Penroll time / (b):  %.2f  (target at most 0.25)\n", penroll.seconds / tree.seconds);
    std::printf("Penroll memory / (b): %.2f  (target about 0.2; at most 120 bytes/row)\n",
                double(penroll.bytes) / double(tree.bytes));
    return 0;
}
