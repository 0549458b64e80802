#pragma once

#include "platform/forms/modal_dialogs.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <utility>

namespace pubs::forms {

// Answers the suite's modal dialogs in a test, in place of the user: each dialog is shown and
// handed to `action`, which fills its controls and clicks its buttons. The dialog's result
// then is the answer; a dialog the action left open ends as Rejected, as if closed by its frame.
// Keeps the title of every dialog it answered, in order. Installed for its lifetime, in place of
// the responder installed before it, which it puts back when it goes.
//
//   DialogResponder details([](QDialog& dialog) {
//       dialog.findChild<QLineEdit*>("txtId")->setText("111-11-1111");
//       QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
//   });
class DialogResponder {
public:
    explicit DialogResponder(std::function<void(QDialog&)> action) : action_(std::move(action)) {
        previous_ = setDialogResponder([this](QDialog* dialog) {
            titles_.append(dialog->windowTitle());
            action_(*dialog);
            return dialog->isVisible() ? static_cast<int>(QDialog::Rejected) : dialog->result();
        });
    }
    ~DialogResponder() { setDialogResponder(std::move(previous_)); }
    DialogResponder(const DialogResponder&) = delete;
    DialogResponder& operator=(const DialogResponder&) = delete;

    const QStringList& titles() const { return titles_; }

private:
    std::function<void(QDialog&)> action_;
    QStringList titles_;
    std::function<int(QDialog*)> previous_;
};

}  // namespace pubs::forms
