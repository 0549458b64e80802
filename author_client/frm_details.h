#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::author_client {

// Deskfront's details dialog: one author's fields in plain text boxes, which the main window
// fills before each showing and reads afterwards. The caller sets OK to false, shows the dialog
// modally, and learns from OK whether the user confirmed; Cancel, Escape and the window frame
// all leave it false. Hidden, not destroyed, between uses.
class frmDetails : public QDialog {
    Q_OBJECT

public:
    explicit frmDetails(QWidget* parent = nullptr);

    bool OK = false;

    QLabel* lblId;
    QLineEdit* txtId;
    QLabel* lblFirstName;
    QLineEdit* txtFirstName;
    QLabel* lblLastName;
    QLineEdit* txtLastName;
    QLabel* lblAddress;
    QLineEdit* txtAddress;
    QLabel* lblCity;
    QLineEdit* txtCity;
    QLabel* lblState;
    QLineEdit* txtState;
    QLabel* lblZip;
    QLineEdit* txtZip;
    QLabel* lblPhone;
    QLineEdit* txtPhone;
    QCheckBox* chkContract;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void cmdOKClick();
    void cmdCancelClick();
};

}  // namespace pubs::author_client
