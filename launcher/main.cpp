/*
 * Prepares the application and its login prompt, then runs the launcher window in the event loop,
 * whose result becomes the exit code.
 */
#include "launcher/launcher_window.h"
#include "platform/forms/login_dialog.h"
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Pubs Suite"));
    pubs::forms::installLoginDialog();  // for the settings' Test connection
    // Needs app to exist for the folder; programs not executable there are left out of the list.
    pubs::launcher::LauncherWindow window(QCoreApplication::applicationDirPath());
    pubs::forms::keepWindowPlace(window);
    window.show();
    return app.exec();
}
