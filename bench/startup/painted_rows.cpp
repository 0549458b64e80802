// The second baseline of the start-up benchmark: the least a program does to show what Penroll
// shows first. It reads the authors of the sample database with the SQLite C API and paints the
// column headers and the rows that fit, with the list's font and column widths, as plain texts
// on a plain widget: no item view, no model, and no library of the suite loaded, only Qt and
// SQLite.
//
//   bench_painted_rows DATABASE
#include "bench/startup/first_paint.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Twips as the suite converts them, at the screen's logical resolution.
int pixelsX(int twips, const QWidget* widget) {
    return int(std::lround(twips * widget->screen()->logicalDotsPerInchX() / 1440));
}

int pixelsY(int twips, const QWidget* widget) {
    return int(std::lround(twips * widget->screen()->logicalDotsPerInchY() / 1440));
}

using Row = std::array<QString, 5>;

std::vector<Row> readAuthors(const char* path) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT au_lname, au_fname, address, city, state, zip FROM authors", -1, &st, nullptr);
    const auto text = [st](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({text(0) + QStringLiteral(", ") + text(1), text(2), text(3), text(4), text(5)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

class PaintedRows : public QWidget {
public:
    explicit PaintedRows(std::vector<Row> rows) : rows_(std::move(rows)) {
        QFont unshaped;  // as the list draws its texts
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        setFont(unshaped);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        static constexpr int kWidths[] = {2000, 2000, 1440, 500, 700};
        static const Row kHeaders = {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City"),
                                     QStringLiteral("State"), QStringLiteral("Zip")};
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        const int rowHeight = fontMetrics().height() + 2;
        const int left = pixelsX(120, this);
        const auto paintRow = [&](const Row& row, int y) {
            int x = left;
            for (int c = 0; c < 5; ++c) {
                painter.drawText(QRect(x + 3, y, pixelsX(kWidths[c], this) - 6, rowHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row[c]);
                x += pixelsX(kWidths[c], this);
            }
        };
        int y = pixelsY(120, this);
        const int bottom = y + pixelsY(5055, this);
        paintRow(kHeaders, y);
        for (const Row& row : rows_) {
            y += rowHeight;
            if (y + rowHeight > bottom)
                break;
            paintRow(row, y);
        }
    }

private:
    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.installEventFilter(new bench::QuitAfterFirstPaint(&app));
    PaintedRows window(readAuthors(argc > 1 ? argv[1] : ""));
    window.resize(pixelsX(7725, &window), pixelsY(5340, &window));
    window.show();
    return app.exec();
}
