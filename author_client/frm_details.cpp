/*
 * Builds the dialog's widgets, places them from one table in twips and turns the two buttons into
 * the answer the caller reads. The constructor does the whole setup; afterwards a click on OK sets
 * the flag and accepts, while Cancel rejects and leaves the flag alone. The text is not checked
 * here: what was typed stays in the boxes after the dialog closes.
 */
#include "author_client/frm_details.h"

#include "platform/forms/layout.h"
#include "platform/forms/standard_keys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pubs::author_client {

frmDetails::frmDetails(QWidget* parent)
    : QDialog(parent),
      lblId(new QLabel(tr("Id"), this)),
      txtId(new QLineEdit(this)),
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
      lblPhone(new QLabel(tr("Phone"), this)),
      txtPhone(new QLineEdit(this)),
      chkContract(new QCheckBox(tr("Contract"), this)),
      cmdOK(new QPushButton(tr("OK"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("frmDetails"));
    forms::addStandardKeys(this);
    setModal(true);

    // The dialog's geometry in twips, in tab order.
    const forms::Placement layout[] = {
        {lblId, "lblId", 120, 120, 1935, 375},
        {txtId, "txtId", 120, 360, 2535, 375},
        {lblFirstName, "lblFirstName", 120, 840, 1935, 375},
        {txtFirstName, "txtFirstName", 120, 1080, 2535, 375},
        {lblLastName, "lblLastName", 2760, 840, 1335, 375},
        {txtLastName, "txtLastName", 2760, 1080, 2535, 375},
        {lblAddress, "lblAddress", 120, 1560, 2175, 255},
        {txtAddress, "txtAddress", 120, 1800, 5175, 375},
        {lblCity, "lblCity", 120, 2280, 1695, 375},
        {txtCity, "txtCity", 120, 2520, 2535, 375},
        {lblState, "lblState", 2760, 2280, 855, 255},
        {txtState, "txtState", 2760, 2520, 855, 375},
        {lblZip, "lblZip", 3720, 2280, 1575, 375},
        {txtZip, "txtZip", 3720, 2520, 1575, 375},
        {lblPhone, "lblPhone", 120, 3000, 1695, 375},
        {txtPhone, "txtPhone", 120, 3240, 2535, 375},
        {chkContract, "chkContract", 2760, 3240, 1695, 375},
        {cmdOK, "cmdOK", 2760, 3840, 1215, 375},
        {cmdCancel, "cmdCancel", 4080, 3840, 1215, 375},
    };
    // The size leaves the same 120 twips at the far edges as at the near ones: cmdCancel ends at
    // 4080 + 1215 = 5295 across and 3840 + 375 = 4215 down.
    forms::layOutWindow(this, 5415, 4335, layout, forms::WindowSizing::Fixed);
    // chkContract is absent because a check box carries its own caption.
    const std::pair<QLabel*, QLineEdit*> captions[] = {
        {lblId, txtId},           {lblFirstName, txtFirstName}, {lblLastName, txtLastName},
        {lblAddress, txtAddress}, {lblCity, txtCity},           {lblState, txtState},
        {lblZip, txtZip},         {lblPhone, txtPhone},
    };
    for (const auto& [label, box] : captions) forms::labelBox(label, box);

    // Enter confirms from any box, as in every dialog; Escape and the frame cancel.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmDetails::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDetails::cmdCancelClick);
}

void frmDetails::cmdOKClick() {
    // Set before accept(), so that the flag is already true for whatever reacts to the dialog's
    // closing.
    OK = true;
    accept();
}

void frmDetails::cmdCancelClick() {
    // OK is not reset here. After an earlier confirmed use it would still be true, which is why
    // the caller must clear it before each showing.
    reject();
}

}  // namespace pubs::author_client
