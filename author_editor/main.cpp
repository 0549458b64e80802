/*
 * Prepares the platform before the QApplication exists, then loads the authors window, shows it
 * and runs Qt's event loop.
 */
#include "author_editor/frm_authors.h"
#include "platform/forms/program.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram();
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Quillbench"));
    pubs::author_editor::frmAuthors window;
    window.load();
    window.show();
    return app.exec();
}
