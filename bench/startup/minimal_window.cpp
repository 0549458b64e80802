// The baseline of the start-up benchmark: the least a Qt program does to paint one window
// with a line of text. The text matters: the first text a program draws loads its fonts, which
// every window of the suite pays for and which a blank window would leave out of the baseline.
#include "platform/forms/program.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram();
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Minimal"), pubs::forms::CommandLine::Ignored);
    QLabel window(QStringLiteral("Authors"));
    window.resize(515, 356);
    window.show();
    return app.exec();
}
