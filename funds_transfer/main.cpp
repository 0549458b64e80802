/*
 * Starts the Transaction program: loads the transfer window before showing it, then runs Qt's
 * event loop.
 */
#include "funds_transfer/frm_main.h"
#include "platform/forms/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram();
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Transaction"));
    pubs::funds_transfer::frmMain window;
    window.load();
    window.show();
    return app.exec();
}
