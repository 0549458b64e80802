#pragma once

#include "contracts/settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace pubs::forms {

// Asks for the login a server refused: the user name (prefilled) and the password, with the
// choice to remember the password in the system keyring. The server's message says why.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(const settings::LoginRequest& request, QWidget* parent = nullptr);

    // Copies what the user typed into `request`.
    void fill(settings::LoginRequest& request) const;

    QLabel* lblReason;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QCheckBox* chkRemember;
};

// Makes the connect path of this program ask with LoginDialog (through execModal, so tests
// answer it) when a server refuses the login.
void installLoginDialog();

}  // namespace pubs::forms
