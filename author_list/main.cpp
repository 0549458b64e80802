/*
 * Starts the author list program: the list is filled before the window is placed and shown, and
 * the event loop's result is returned.
 */
#include "author_list/frm_authors.h"
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Penroll"));
    pubs::author_list::frmAuthors window;
    window.load();
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
