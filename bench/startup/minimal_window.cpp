// The baseline of the start-up benchmark: the least a Qt program does to paint one window.
#include "platform/forms/program.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram();
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Minimal"));
    QWidget window;
    window.resize(515, 356);
    window.show();
    return app.exec();
}
