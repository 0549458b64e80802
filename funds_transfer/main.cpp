/*
 * Runs the one window on Qt's event loop; its accounts are loaded, or the failure reported, before
 * it is first shown.
 */
#include "funds_transfer/frm_main.h"
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Transaction"));
    pubs::funds_transfer::frmMain window;
    window.load();
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
