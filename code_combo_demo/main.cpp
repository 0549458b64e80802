/*
 * Starts the demo: it prepares the process, builds the window, lets it load its data and runs the
 * event loop. Failing to build the window ends the program with exit code 1 after a message, while
 * a database that cannot be opened is left to Form_Load, which reports it and returns, so the
 * window still opens.
 */
#include "code_combo_demo/frm_test_bound_combo.h"
#include "platform/com/com_error.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/program.h"
#include "platform/forms/window_place.h"
#include "platform/forms/stored_form.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    pubs::forms::prepareProgram(argc, argv);
    QApplication app(argc, argv);
    pubs::forms::initProgram(app, QStringLiteral("Codepickdemo"));
    // Declared after app, so the window is destroyed before the QApplication, which Qt requires of
    // widgets.
    std::unique_ptr<pubs::code_combo_demo::frmTestBoundCombo> window;
    // Without its stored form or Codepick's control the window cannot be made: an install
    // that lacks a part, which the user is told about before the program ends.
    try {
        window = std::make_unique<pubs::code_combo_demo::frmTestBoundCombo>();
    } catch (const pubs::com::ComError& error) {
        pubs::forms::showMessage(
            nullptr,
            QCoreApplication::translate(
                "pubs::code_combo_demo::frmTestBoundCombo",
                "The code-value combo (Codepick.ctlBoundCombo) cannot be created:\n%1")
                .arg(error.description()),
            pubs::forms::Buttons::Ok, pubs::forms::Icon::Critical);
        return 1;
    } catch (const pubs::forms::StoredFormError& error) {
        pubs::forms::showMessage(
            nullptr,
            QCoreApplication::translate("pubs::code_combo_demo::frmTestBoundCombo",
                                        "The stored form of the window is damaged: %1")
                .arg(error.message()),
            pubs::forms::Buttons::Ok, pubs::forms::Icon::Critical);
        return 1;
    }
    // Outside the try block: only the making of the window is fatal here.
    window->Form_Load();
    pubs::forms::keepWindowPlace(*window);
    window->show();
    return app.exec();
}
