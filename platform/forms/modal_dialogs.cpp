#include "platform/forms/modal_dialogs.h"

#include <QDialog>

#include <utility>

namespace pubs::forms {

namespace {

std::function<int(QDialog*)>& responder() {
    static std::function<int(QDialog*)> installed;
    return installed;
}

}  // namespace

int execModal(QDialog* dialog) {
    if (!responder())
        return dialog->exec();

    // What exec() does around its event loop: modal while shown, and no result left over
    // from an earlier showing of the same dialog.
    const bool wasModal = dialog->testAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_ShowModal, true);
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    const int result = responder()(dialog);
    if (dialog->isVisible())
        dialog->done(result);
    dialog->setAttribute(Qt::WA_ShowModal, wasModal);
    return result;
}

std::function<int(QDialog*)> setDialogResponder(std::function<int(QDialog*)> responder) {
    return std::exchange(pubs::forms::responder(), std::move(responder));
}

}  // namespace pubs::forms
