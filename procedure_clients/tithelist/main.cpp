/*
 * Runs the Tithelist window: prepareProgram() comes before the QApplication, load() fills the
 * lists before show(), and the event loop then runs until exit.
 */
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"
#include "procedure_clients/tithelist/frm_main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Tithelist"));
    pubs::tithelist::frmMain window;
    window.load();
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
