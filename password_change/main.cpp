#include "password_change/f_main.h"
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"

#include <QApplication>

// Latchmark and Latchword are built from this source; the build names the program and the text
// of its call of the password procedure (PUBS_PROGRAM_TITLE, PUBS_PASSWORD_CALL).
int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral(PUBS_PROGRAM_TITLE));
    pubs::password_change::FMain window(QStringLiteral(PUBS_PASSWORD_CALL));
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
