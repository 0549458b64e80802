#include "platform/forms/login_dialog.h"

#include "contracts/keyring.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/standard_keys.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace pubs::forms {

LoginDialog::LoginDialog(const settings::LoginRequest& request, QWidget* parent)
    : QDialog(parent),
      lblReason(new QLabel(this)),
      txtUser(new QLineEdit(request.user, this)),
      txtPassword(new QLineEdit(this)),
      chkRemember(new QCheckBox(tr("&Remember the password"), this)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("Log in to %1").arg(request.server));
    addStandardKeys(this);

    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    lblReason->setText(request.reason);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    if (!settings::keyringAvailable()) {
        const QString why = tr("No system keyring is running, so the password cannot be remembered.");
        chkRemember->setEnabled(false);
        chkRemember->setToolTip(why);
        chkRemember->setAccessibleDescription(why);
    }

    auto* userLabel = new QLabel(tr("&User name:"), this);
    userLabel->setBuddy(txtUser);
    auto* passwordLabel = new QLabel(tr("&Password:"), this);
    passwordLabel->setBuddy(txtPassword);
    txtUser->setAccessibleName(tr("User name"));
    txtPassword->setAccessibleName(tr("Password"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(userLabel, txtUser);
    form->addRow(passwordLabel, txtPassword);
    form->addRow(QString(), chkRemember);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblReason);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Wide enough for the server's message on a line or two, and for most captions.
    resize(std::max(sizeHint().width(), 420), sizeHint().height());
    (request.user.isEmpty() ? txtUser : txtPassword)->setFocus();
}

void LoginDialog::fill(settings::LoginRequest& request) const {
    request.user = txtUser->text();
    request.password = txtPassword->text();
    request.remember = chkRemember->isChecked();
}

void installLoginDialog() {
    settings::setLoginPrompt([](settings::LoginRequest& request) {
        LoginDialog dialog(request, QApplication::activeWindow());
        // On Cancel the request is left exactly as it came, since fill() has not run.
        if (execModal(&dialog) != QDialog::Accepted)
            return false;
        dialog.fill(request);
        return true;
    });
}

}  // namespace pubs::forms
