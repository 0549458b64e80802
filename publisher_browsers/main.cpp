#include "platform/forms/program.h"
#include "platform/forms/window_place.h"
#include "publisher_browsers/frm_main.h"

#include <QApplication>

// Inkhouse and Inkhall are built from this source; the build names the program and where it
// reads its state codes from (PUBS_PROGRAM_TITLE, PUBS_STATE_CODES).
int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral(PUBS_PROGRAM_TITLE));
    pubs::publisher_browsers::FMain window(QStringLiteral(PUBS_STATE_CODES));
    window.load();
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
