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
    wipePassword(text);
}

void wipePassword(QString& password) {
    if (!password.isEmpty() && password.isDetached())
        ::explicit_bzero(password.data(), std::size_t(password.size()) * sizeof(QChar));
    password = QString();
}

}  // namespace pubs::forms
