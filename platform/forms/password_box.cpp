#include "platform/forms/password_box.h"

#include <QLineEdit>

#include <cstring>

namespace pubs::forms {

void makePasswordBox(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void wipePasswordBox(QLineEdit* box) {
    QString text = box->text();  // shares the box's buffer
    box->setText(QString());     // the box lets go of it, and of its undo steps
    // Written over only when this is the last copy: otherwise data() would detach a fresh copy,
    // and the one that matters would stay as it is.
    if (!text.isEmpty() && text.isDetached())
        ::explicit_bzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
}

}  // namespace pubs::forms
