/*
 * Runs Inkbind's one window until the event loop ends; no load call is needed, since showing the
 * window opens its rows.
 */
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"
#include "publisher_browsers/inkbind/frm_main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Inkbind"));
    pubs::publisher_browsers::inkbind::FMain window;
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
