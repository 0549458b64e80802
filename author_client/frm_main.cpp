#include "author_client/frm_main.h"

#include "author_client/frm_details.h"
#include "contracts/ado/automation/recordset_object.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "platform/com/creation.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace pubs::author_client {

namespace {

using clerkhall::_cAuthor;


// The list's sub-item that shows the contract.
constexpr int kContractColumn = 7;

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      penroll(new forms::ListView(this)),
      cmdNew(new QPushButton(tr("New"), this)),
      cmdEdit(new QPushButton(tr("Edit"), this)),
      cmdDelete(new QPushButton(tr("Delete"), this)),
      cmdExit(new QPushButton(tr("Exit"), this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Authors"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order: the list grows with the window, the
    // buttons keep to its right edge.
    const forms::Placement layout[] = {
        {penroll, "penroll", 120, 120, 7335, 5055, forms::kGrows},
        {cmdNew, "cmdNew", 7560, 120, 1215, 495, forms::kFollowsRight},
        {cmdEdit, "cmdEdit", 7560, 720, 1215, 495, forms::kFollowsRight},
        {cmdDelete, "cmdDelete", 7560, 1320, 1215, 495, forms::kFollowsRight},
        {cmdExit, "cmdExit", 7560, 1920, 1215, 495, forms::kFollowsRight},
    };
    forms::layOutWindow(this, 8895, 5295, layout, forms::WindowSizing::Sizable);

    penroll->setAccessibleName(tr("Authors"));
    const std::pair<const char*, int> columns[] = {
        {QT_TR_NOOP("Last"), 1000},  {QT_TR_NOOP("First"), 1000},   {QT_TR_NOOP("Address"), 2000},
        {QT_TR_NOOP("City"), 1440},  {QT_TR_NOOP("State"), 500},    {QT_TR_NOOP("Zip"), 700},
        {QT_TR_NOOP("Phone"), 1440}, {QT_TR_NOOP("Contract"), 700},
    };
    for (const auto& [header, width] : columns) penroll->addColumn(tr(header), width);
    // The order of the rows is the server's until the user asks for another.
    penroll->sortByHeaderClicks();

    connect(penroll, &forms::ListView::itemDoubleClicked, this, &frmMain::cmdEditClick);
    connect(cmdNew, &QPushButton::clicked, this, &frmMain::cmdNewClick);
    connect(cmdEdit, &QPushButton::clicked, this, &frmMain::cmdEditClick);
    connect(cmdDelete, &QPushButton::clicked, this, &frmMain::cmdDeleteClick);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExitClick);
    // The Delete key on the list presses Delete, which asks nothing, as the button does.
    forms::pressOnKey(penroll, QKeySequence::Delete, cmdDelete);
    updateButtons();
}

frmMain::~frmMain() = default;

void frmMain::load() {
    bool loaded = false;
    try {
        mAuthor = com::createInstance<_cAuthor>(clerkhall::kCAuthorClassId);
        com::UniqueComString noCondition{QString()};
        com::ComPtr<com::IDispatch> list;
        com::throwIfFailed(mAuthor->GetList(noCondition.address(), list.put()));

        ado::Recordset authors = ado::automation::unwrapRecordset(list.get());
        // Reads from the row the recordset stands on, so a row's texts must be taken before
        // MoveNext().
        auto text = [&](const char* column) {
            return ado::textOf(authors.Fields(QLatin1String(column)).Value());
        };
        while (!authors.Eof()) {
            penroll->add(text("au_id"), text("au_lname"),
                         {text("au_fname"), text("address"), text("city"), text("state"),
                          text("zip"), text("phone"), text("contract")});
            authors.MoveNext();
        }
        // Reached only after the last row; an exception on the way leaves the flag false.
        loaded = true;
    } catch (const com::ComError& error) {
        ShowError(error.status(), error.description());
    } catch (const sql::Error& error) {
        // The component's connection failed while the list was being read.
        ShowError(error.first().number, error.text());
    }
    if (!loaded) {
        // A half-read list would look complete; without the whole list nothing is maintained.
        penroll->clear();
        // Without the component updateButtons() turns New off as well, unlike after a successful
        // load of no authors.
        mAuthor.reset();
    } else if (penroll->count() > 0) {
        penroll->setSelectedItem(0);
    }
    updateButtons();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The window object can outlive its closing, as it does on main()'s stack, so the component
    // and the dialog are given up here and not left to the destructor.
    unload();
    QWidget::closeEvent(event);
}

void frmMain::unload() {
    mAuthor.reset();  // the component closes its connection
    delete mDetails;
    mDetails = nullptr;
}

void frmMain::cmdNewClick() {
    prepareDetails(QString(), false);
    for (QLineEdit* box : itemBoxes()) box->clear();
    mDetails->chkContract->setChecked(false);
    if (!detailsTaken(tr("New Author"), &_cAuthor::NewAuthor))
        return;
    // An item may still show an author that someone else deleted and this insert brought back
    // under the same id; it is that author's item now.
    const QString id = mDetails->txtId->text();
    int item = penroll->find(id);
    if (item < 0)
        item = penroll->add(id, QString());
    setItemFromDetails(item);
    penroll->setSelectedItem(item);
    updateButtons();
}

void frmMain::cmdEditClick() {
    const int item = penroll->selectedItem();
    if (item < 0 || !mAuthor)
        return;
    prepareDetails(penroll->key(item), true);
    const QList<QLineEdit*> boxes = itemBoxes();
    boxes[0]->setText(penroll->text(item));
    for (int column = 1; column < boxes.size(); ++column)
        boxes[column]->setText(penroll->subItem(item, column));
    mDetails->chkContract->setChecked(penroll->subItem(item, kContractColumn) ==
                                     ado::textOf(QVariant(true)));
    if (!detailsTaken(tr("Edit Author"), &_cAuthor::UpdateAuthor))
        return;
    setItemFromDetails(item);
}

void frmMain::cmdDeleteClick() {
    const int item = penroll->selectedItem();
    if (item < 0 || !mAuthor)
        return;
    const bool deleted = succeeded([&] {
        com::UniqueComString id(penroll->key(item));
        com::throwIfFailed(mAuthor->DeleteAuthor(id.address()));
    });
    if (!deleted)
        return;
    // Asked before updateButtons(), since a button loses its focus when it is disabled.
    const bool focused = cmdDelete->hasFocus();
    penroll->remove(item);
    updateButtons();
    // With the last author gone Delete turns itself off, and Qt would hand its focus on to
    // Exit, which the next Space would press.
    if (focused && !cmdDelete->isEnabled())
        cmdNew->setFocus();
}

void frmMain::cmdExitClick() {
    close();
}

frmDetails& frmMain::details() {
    if (!mDetails)
        mDetails = new frmDetails(this);
    return *mDetails;
}

// Index n is list column n, so the last name leads although the dialog shows First before it.
// Needs the dialog to exist.
QList<QLineEdit*> frmMain::itemBoxes() const {
    return {mDetails->txtLastName, mDetails->txtFirstName, mDetails->txtAddress, mDetails->txtCity,
            mDetails->txtState,    mDetails->txtZip,       mDetails->txtPhone};
}

void frmMain::prepareDetails(const QString& id, bool idLocked) {
    frmDetails& d = details();
    d.txtId->setText(id);
    d.txtId->setReadOnly(idLocked);
    // A locked id looks like the dialog's face, not like a box one could type in.
    QPalette colours = d.txtId->palette();
    colours.setColor(QPalette::Base,
                     QApplication::palette().color(idLocked ? QPalette::Button : QPalette::Base));
    d.txtId->setPalette(colours);
}

bool frmMain::showDetails(const QString& caption) {
    // Each showing starts in the first box there is to type in, not where the last one ended.
    (mDetails->txtId->isReadOnly() ? mDetails->txtLastName : mDetails->txtId)->setFocus();
    mDetails->OK = false;
    mDetails->setWindowTitle(caption);
    forms::execModal(mDetails);
    return mDetails->OK;
}

// A refused call leaves what was typed in the dialog, which comes back after the message: OK
// sends it again (corrected, or once a lost connection connects anew), Cancel drops it.
bool frmMain::detailsTaken(const QString& caption, AuthorCall call) {
    while (showDetails(caption))
        if (succeeded([&] { callWithDetails(call); }))
            return true;
    return false;
}

// NewAuthor and UpdateAuthor share one signature, so a member pointer picks between them. The
// eight texts have one type, and phone precedes address, unlike in itemBoxes(): a swapped pair
// would compile and put values in the wrong fields.
void frmMain::callWithDetails(AuthorCall call) {
    const frmDetails& d = *mDetails;
    com::UniqueComString id(d.txtId->text()), lastName(d.txtLastName->text()),
        firstName(d.txtFirstName->text()), phone(d.txtPhone->text()), address(d.txtAddress->text()),
        city(d.txtCity->text()), state(d.txtState->text()), zip(d.txtZip->text());
    com::VariantBool contract = com::toVariantBool(d.chkContract->isChecked());
    com::throwIfFailed((mAuthor.get()->*call)(id.address(), lastName.address(), firstName.address(),
                                              phone.address(), address.address(), city.address(),
                                              state.address(), zip.address(), &contract));
}

// Copies what the user typed, not what the database stored, and leaves the item's key as it is.
void frmMain::setItemFromDetails(int item) {
    const QList<QLineEdit*> boxes = itemBoxes();
    penroll->setText(item, boxes[0]->text());
    for (int column = 1; column < boxes.size(); ++column)
        penroll->setSubItem(item, column, boxes[column]->text());
    // The contract shows as the load shows a Boolean: "True" or "False".
    penroll->setSubItem(item, kContractColumn,
                        ado::textOf(QVariant(mDetails->chkContract->isChecked())));
}

// Catches only ComError; another kind of exception goes on to the caller.
bool frmMain::succeeded(const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const com::ComError& error) {
        ShowError(error.status(), error.description());
        return false;
    }
}

void frmMain::ShowError(com::Status number, const QString& description) {
    forms::showMessage(this, QString::number(number) + QStringLiteral(" - ") + description);
}

void frmMain::updateButtons() {
    const bool selected = mAuthor && penroll->selectedItem() >= 0;
    cmdNew->setEnabled(bool(mAuthor));
    cmdEdit->setEnabled(selected);
    cmdDelete->setEnabled(selected);
}

}  // namespace pubs::author_client
