#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::batch_update {

// Sheafsend's edit dialog: six values of one author in text boxes, which the main window fills
// before each showing and reads back afterwards. OK is set when the user closed the dialog with
// OK; Cancel, Escape and the title-bar button leave it clear.
//
// OK and Cancel hide the dialog, so the main window shows the same instance for the next edit.
// The title-bar button ends its window instead: the main window then deletes this instance
// (see closedByTitleBar) and the next edit makes a new one.
class frmDetails : public QDialog {
    Q_OBJECT

public:
    explicit frmDetails(QWidget* parent = nullptr);

    bool OK = false;

    // Whether the last showing ended with the title-bar button.
    bool closedByTitleBar() const { return closedByTitleBar_; }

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
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOKClick();
    void cmdCancelClick();

    bool closedByTitleBar_ = false;
};

}  // namespace pubs::batch_update
