#pragma once

#include <functional>

class QDialog;

namespace pubs::forms {

// The one place the suite's windows run a modal dialog: returns when the dialog is hidden, with
// its result (QDialog::Accepted, QDialog::Rejected or what done() was given).
//
// With a responder installed no event loop is entered: the dialog is shown modally (so its show
// handling runs), handed to the responder, which may fill its controls and click its buttons,
// and the responder's answer is returned; a dialog the responder left open is then ended with
// that answer. Tests answer dialogs this way (see testing/dialog_responder.h).
int execModal(QDialog* dialog);

// An empty function removes the responder. Returns the one installed before, for whoever
// installs one for a while to put back.
std::function<int(QDialog*)> setDialogResponder(std::function<int(QDialog*)> responder);

}  // namespace pubs::forms
