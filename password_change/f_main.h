#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::password_change {

// The one window of Latchmark and Latchword: changes the password of the login under which the
// data source pubs connects, through the server's procedure sp_password. On OK the new password
// and its confirmation must match exactly (case counts), or the server is not contacted; then
// one connection and one query of this attempt alone call the procedure and are released when
// the attempt ends. A wrong old password keeps the dialog open with the three texts as typed, and
// so does a failure, which shows "number CR LF description". The passwords travel only as bound
// values of the call: the window shows, stores and logs none of them, and wipes the boxes when it
// closes. The two programs differ only in the call's text, `passwordCall`.
class FMain : public QDialog {
    Q_OBJECT

public:
    explicit FMain(const QString& passwordCall, QWidget* parent = nullptr);

    std::array<QLabel*, 3> lbl;
    QLineEdit* txtOld;
    QLineEdit* txtNew;
    QLineEdit* txtNewConfirm;
    std::array<QPushButton*, 2> cmd;  // OK, Cancel: one click handler for both

    // Every way the dialog closes ends here.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdClick(int index);
    void ChangePassword();
    bool CallPasswordProcedure(const QString& oldPassword, const QString& newPassword) const;

    QString passwordCall_;
};

}  // namespace pubs::password_change
