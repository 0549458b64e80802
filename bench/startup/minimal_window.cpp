// The baseline of the start-up benchmark: a plain Qt program painting one window with a line of
// text, linking Qt and nothing of the suite. The text matters: the first text a program draws
// loads its fonts, which every window of the suite pays for and which a blank window would leave
// out of the baseline.
#include "bench/startup/first_paint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.installEventFilter(new bench::QuitAfterFirstPaint(&app));
    QLabel window(QStringLiteral("Authors"));
    window.resize(515, 356);
    window.show();
    return app.exec();
}
