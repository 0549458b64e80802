#include "batch_update/frm_details.h"

#include "platform/forms/layout.h"
#include "platform/forms/standard_keys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pubs::batch_update {

frmDetails::frmDetails(QWidget* parent)
    : QDialog(parent),
      lblFirstName(new QLabel(tr("First"), this)),
      txtFirstName(new QLineEdit(this)),
      lblLastName(new QLabel(tr("Last"), this)),
      txtLastName(new QLineEdit(this)),
      lblAddress(new QLabel(tr("Address"), this)),
      txtAddress(new QLineEdit(this)),
      lblCity(new QLabel(tr("City"), this)),
      txtCity(new QLineEdit(this)),
      lblState(new QLabel(tr("State"), this)),
      txtState(new QLineEdit(this)),
      lblZip(new QLabel(tr("Zip Code"), this)),
      txtZip(new QLineEdit(this)),
      cmdOK(new QPushButton(tr("OK"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(tr("Edit Author"));
    forms::addStandardKeys(this);
    setModal(true);

    // The dialog's geometry in twips, in tab order: from the zip back to the first name, then
    // Cancel before OK.
    const forms::Placement layout[] = {
        {lblZip, "lblZip", 3720, 1560, 1575, 375},
        {txtZip, "txtZip", 3720, 1800, 1575, 375},
        {lblState, "lblState", 2760, 1560, 855, 255},
        {txtState, "txtState", 2760, 1800, 855, 375},
        {lblCity, "lblCity", 120, 1560, 1695, 375},
        {txtCity, "txtCity", 120, 1800, 2535, 375},
        {lblAddress, "lblAddress", 120, 840, 2175, 255},
        {txtAddress, "txtAddress", 120, 1080, 5175, 375},
        {lblLastName, "lblLastName", 2760, 120, 1335, 375},
        {txtLastName, "txtLastName", 2760, 360, 2535, 375},
        {lblFirstName, "lblFirstName", 120, 120, 1935, 375},
        {txtFirstName, "txtFirstName", 120, 360, 2535, 375},
        {cmdCancel, "cmdCancel", 4080, 2400, 1215, 375},
        {cmdOK, "cmdOK", 2760, 2400, 1215, 375},
    };
    forms::layOutWindow(this, 5415, 2895, layout, forms::WindowSizing::Fixed);
    const std::pair<QLabel*, QLineEdit*> captions[] = {
        {lblFirstName, txtFirstName}, {lblLastName, txtLastName}, {lblAddress, txtAddress},
        {lblCity, txtCity},           {lblState, txtState},       {lblZip, txtZip},
    };
    for (const auto& [label, box] : captions) forms::labelBox(label, box);

    // Neither button is the default: Enter in a box does nothing. A dialog would otherwise
    // make its first button the default when shown.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmDetails::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDetails::cmdCancelClick);
}

void frmDetails::showEvent(QShowEvent* event) {
    closedByTitleBar_ = false;
    // Each showing starts at the first box of the tab order, not where the last one ended.
    txtZip->setFocus();
    QDialog::showEvent(event);
}

void frmDetails::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);  // hides the dialog as Cancel does, leaving OK clear
    closedByTitleBar_ = event->isAccepted();
}

void frmDetails::keyPressEvent(QKeyEvent* event) {
    // Enter presses the button that has the focus, as Space does; a button that is not the
    // default would otherwise ignore it. Escape cancels (QDialog).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); enter && button) {
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmDetails::cmdOKClick() {
    OK = true;
    accept();
}

void frmDetails::cmdCancelClick() {
    reject();
}

}  // namespace pubs::batch_update
