#include "author_editor/frm_authors.h"

#include "author_list/author_list_fill.h"
#include "contracts/ado/bound_command.h"
#include "contracts/ado/command.h"
#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "platform/forms/conflict_dialog.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>


namespace pubs::author_editor {

namespace {

const QString kSelectAuthor = QStringLiteral("select * from authors where au_id = ?");
const QString kContract = QStringLiteral("contract");

}  // namespace

frmAuthors::frmAuthors(QWidget* parent)
    : QWidget(parent),
      penroll(new forms::ListView(this)),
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
      cmdNew(new QPushButton(tr("New"), this)),
      cmdUpdate(new QPushButton(tr("Update"), this)),
      cmdDelete(new QPushButton(tr("Delete"), this)),
      chkExecute(new QCheckBox(tr("Use Execute"), this)),
      boxColumns_{{lblId, txtId, QStringLiteral("au_id")},
                  {lblFirstName, txtFirstName, QStringLiteral("au_fname")},
                  {lblLastName, txtLastName, QStringLiteral("au_lname")},
                  {lblAddress, txtAddress, QStringLiteral("address")},
                  {lblCity, txtCity, QStringLiteral("city")},
                  {lblState, txtState, QStringLiteral("state")},
                  {lblZip, txtZip, QStringLiteral("zip")},
                  {lblPhone, txtPhone, QStringLiteral("phone")}} {
    setObjectName(QStringLiteral("frmAuthors"));
    setWindowTitle(tr("Authors"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order. The list grows with the window; the boxes
    // below it keep to the bottom edge, the buttons to the bottom right corner.
    const forms::Placement layout[] = {
        {penroll, "penroll", 120, 120, 7455, 2535, forms::kGrows},
        {lblId, "lblId", 120, 2760, 1935, 375, forms::kFollowsBottom},
        {txtId, "txtId", 120, 3000, 2535, 375, forms::kFollowsBottom},
        {lblFirstName, "lblFirstName", 120, 3480, 1935, 375, forms::kFollowsBottom},
        {txtFirstName, "txtFirstName", 120, 3720, 2535, 375, forms::kFollowsBottom},
        {lblLastName, "lblLastName", 2760, 3480, 1335, 375, forms::kFollowsBottom},
        {txtLastName, "txtLastName", 2760, 3720, 2535, 375, forms::kFollowsBottom},
        {lblAddress, "lblAddress", 120, 4200, 2175, 255, forms::kFollowsBottom},
        {txtAddress, "txtAddress", 120, 4440, 5175, 375, forms::kFollowsBottom},
        {lblCity, "lblCity", 120, 4920, 1695, 375, forms::kFollowsBottom},
        {txtCity, "txtCity", 120, 5160, 2535, 375, forms::kFollowsBottom},
        {lblState, "lblState", 2760, 4920, 855, 255, forms::kFollowsBottom},
        {txtState, "txtState", 2760, 5160, 855, 375, forms::kFollowsBottom},
        {lblZip, "lblZip", 3720, 4920, 1575, 375, forms::kFollowsBottom},
        {txtZip, "txtZip", 3720, 5160, 1575, 375, forms::kFollowsBottom},
        {lblPhone, "lblPhone", 120, 5640, 1095, 375, forms::kFollowsBottom},
        {txtPhone, "txtPhone", 120, 5880, 2535, 375, forms::kFollowsBottom},
        {chkContract, "chkContract", 2760, 5880, 1935, 375, forms::kFollowsBottom},
        {cmdNew, "cmdNew", 6360, 2880, 1215, 375, forms::kFollowsBottomRight},
        {cmdUpdate, "cmdUpdate", 6360, 3360, 1215, 375, forms::kFollowsBottomRight},
        {cmdDelete, "cmdDelete", 6360, 3840, 1215, 375, forms::kFollowsBottomRight},
        {chkExecute, "chkExecute", 6360, 4440, 1215, 375, forms::kFollowsBottomRight},
    };
    forms::layOutWindow(this, 7725, 6390, layout, forms::WindowSizing::Sizable);

    author_list::addAuthorColumns(*penroll);
    penroll->setAccessibleName(tr("Authors"));
    for (const BoxColumn& b : boxColumns_)
        forms::labelBox(b.label, b.box);
    cmdUpdate->setEnabled(false);

    // textChanged and toggled are raised by changes from code too, which loading an author
    // relies on: it fills the boxes and then clears the mark they leave.
    for (const BoxColumn& b : boxColumns_)
        connect(b.box, &QLineEdit::textChanged, this, &frmAuthors::MarkDirty);
    connect(chkContract, &QCheckBox::toggled, this, &frmAuthors::MarkDirty);
    connect(penroll, &forms::ListView::itemClicked, this, &frmAuthors::penrollItemClick);
    connect(cmdNew, &QPushButton::clicked, this, &frmAuthors::cmdNewClick);
    connect(cmdUpdate, &QPushButton::clicked, this, &frmAuthors::cmdUpdateClick);
    connect(cmdDelete, &QPushButton::clicked, this, &frmAuthors::cmdDeleteClick);
    // The Delete key on the list presses Delete, which asks nothing, as the button does.
    forms::pressOnKey(penroll, QKeySequence::Delete, cmdDelete);
}

void frmAuthors::load() {
    try {
        // A connection the server lost connects anew at the next command, which the edits in
        // the boxes wait for.
        settings::openConfiguredConnection(mConnection, settings::AfterLostConnection::ConnectsAnew);
        ado::Recordset authors;
        authors.Open(QStringLiteral("authors"), mConnection, ado::adOpenForwardOnly,
                     ado::adLockReadOnly, ado::adCmdUnspecified);
        author_list::fillAuthorList(*penroll, authors);
        authors.Close();
    } catch (const sql::Error& error) {
        // The window stays, with an empty list: a half-read list would look complete, and
        // without a connection there is nothing to edit.
        penroll->clear();
        ShowErrors(error);
    } catch (const forms::KeyNotUniqueError& error) {
        // Two ids that read as the same text; the fill has taken its items out again.
        ShowErrors(sql::Error::layer(error.number(), QString::fromUtf8(error.what()),
                                     QCoreApplication::applicationName()));
    }
    if (penroll->count() == 0) {
        showNoAuthor();
        return;
    }
    penroll->setSelectedItem(0);
    penrollItemClick(0);
}

void frmAuthors::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
}

void frmAuthors::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && mbDirty) {
        dropEdits();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAuthors::unload() {
    // Pending edits are dropped without a question.
    if (mConnection.State() == ado::adStateOpen)
        mConnection.Close();
}

void frmAuthors::penrollItemClick(int item) {
    // The item is found again by its key after a save, which may remove stale items above it.
    const QString key = penroll->key(item);
    if (mbDirty && !outdated_) {
        if (!SaveAuthor()) {
            reselectCurrentItem();
            return;
        }
        // Saving a new author selected its item; the list shows the author asked for.
        item = penroll->find(key);
        penroll->setSelectedItem(item);
    }
    loadAuthor(item);
}

void frmAuthors::loadAuthor(int item) {
    const QString key = penroll->key(item);
    // The row is read whole before any box changes, so a failed read leaves the boxes, the
    // flags and msCurrentId telling the same story.
    std::optional<QVariantList> row;
    try {
        row = readAuthor(key);
    } catch (const sql::Error& error) {
        ShowErrors(error);
        reselectCurrentItem();
        return;
    }
    if (!row) {
        // Another user deleted the author: its item goes, and the boxes show no author rather
        // than one that commands could no longer act on.
        penroll->remove(item);
        penroll->setSelectedItem(-1);
        showNoAuthor();
        return;
    }

    for (int f = 0; f < row->size(); ++f)
        setField(f, (*row)[f]);
    author_list::setAuthorItem(*penroll, item, txtLastName->text(), txtFirstName->text(),
                               txtAddress->text(), txtCity->text(), txtState->text(),
                               txtZip->text());
    shownRow_ = std::move(*row);
    outdated_ = false;
    setBoxesEnabled(true);
    mbNewAuthor = false;
    mbDirty = false;
    cmdUpdate->setEnabled(false);
    cmdDelete->setEnabled(true);
    msCurrentId = txtId->text();
}

std::optional<QVariantList> frmAuthors::readAuthor(const QString& id) {
    ado::Recordset authors;
    authors.Open(ado::boundCommand(mConnection, kSelectAuthor, {id}), ado::adOpenForwardOnly,
                 ado::adLockReadOnly);
    std::optional<QVariantList> row;
    if (!authors.Eof())  // at most one row: au_id is the key
        row = rowOf(authors, &ado::Field::Value);
    authors.Close();
    return row;
}

QVariantList frmAuthors::rowOf(const ado::Recordset& authors, QVariant (ado::Field::*value)() const) const {
    QVariantList row;
    for (const BoxColumn& b : boxColumns_)
        row.append((authors.Fields(b.column).*value)());
    row.append((authors.Fields(kContract).*value)().toBool());
    return row;
}

// What a save writes, in the order of rowOf().
QVariantList frmAuthors::boxValues() const {
    QVariantList values;
    for (const BoxColumn& b : boxColumns_)
        values.append(b.box->text());
    values.append(chkContract->isChecked());
    return values;
}

// A field of rowOf()'s order as the window names it.
QString frmAuthors::caption(int field) const {
    return field < boxColumns_.size() ? boxColumns_[field].label->text() : chkContract->text();
}

void frmAuthors::setField(int field, const QVariant& value) {
    if (field < boxColumns_.size())
        boxColumns_[field].box->setText(ado::textOf(value));
    else
        chkContract->setChecked(value.toBool());
}

// Whether `row` differs from the row as it was shown. NULL equals only NULL (a save writes an
// empty box as an empty text); other values compare as the text the boxes show.
bool frmAuthors::changedSinceShown(const QVariantList& row) const {
    for (int f = 0; f < row.size(); ++f) {
        const QVariant& now = row[f];
        const QVariant& shown = shownRow_.value(f);
        if (now.isValid() != shown.isValid() || ado::textOf(now) != ado::textOf(shown))
            return true;
    }
    return false;
}

// The fields the user changed: their boxes no longer show the row as it was shown (a NULL
// shows as an empty box).
QList<int> frmAuthors::editedFields() const {
    const QVariantList boxes = boxValues();
    QList<int> fields;
    for (int f = 0; f < boxes.size(); ++f)
        if (ado::textOf(boxes[f]) != ado::textOf(shownRow_.value(f)))
            fields.append(f);
    return fields;
}

void frmAuthors::MarkDirty() {
    mbDirty = true;
    cmdUpdate->setEnabled(true);
}

void frmAuthors::cmdNewClick() {
    outdated_ = false;
    setBoxesEnabled(true);
    for (const BoxColumn& b : boxColumns_)
        b.box->setText(QString());
    chkContract->setChecked(true);
    mbNewAuthor = true;
    mbDirty = true;
    cmdDelete->setEnabled(false);
    penroll->setSelectedItem(-1);
    txtId->setFocus();
}

void frmAuthors::cmdUpdateClick() {
    // A save turns Update off, and Qt would hand its focus on to Delete (or Use Execute),
    // which the next Space would press unasked: the focus goes back to the saved author.
    const bool focused = cmdUpdate->hasFocus();
    if (SaveAuthor() && focused)
        penroll->setFocus();
}

bool frmAuthors::SaveAuthor() {
    const bool byStatement = chkExecute->isChecked();
    std::optional<Conflict> conflict;
    try {
        if (mbNewAuthor) {
            if (byStatement)
                insertByStatement();
            else
                insertByRecordset();
        } else {
            conflict = byStatement ? updateByStatement() : updateByRecordset();
        }
    } catch (const sql::Error& error) {
        // A recordset opened for the write is released without Update: nothing is written.
        ShowErrors(error);
        return false;
    }
    if (conflict)
        return resolveConflict(*conflict, byStatement);
    if (mbNewAuthor)
        afterInsert();
    else
        afterUpdate();
    shownRow_ = boxValues();
    outdated_ = false;
    mbDirty = false;
    cmdUpdate->setEnabled(false);
    cmdDelete->setEnabled(true);
    return true;
}

void frmAuthors::insertByRecordset() {
    ado::Recordset authors;
    authors.Open(ado::boundCommand(mConnection, kSelectAuthor, {txtId->text()}), ado::adOpenKeyset,
                 ado::adLockOptimistic);
    authors.AddNew();
    for (const BoxColumn& b : boxColumns_)
        authors.Fields(b.column).SetValue(b.box->text());
    authors.Fields(kContract).SetValue(chkContract->isChecked());
    authors.Update();
    authors.Close();
}

void frmAuthors::insertByStatement() {
    QVariantList values = boxValues();
    values.last() = chkContract->isChecked() ? 1 : 0;
    ado::boundCommand(mConnection,
                 QStringLiteral("insert into authors (au_id, au_fname, au_lname, address, city, "
                                "state, zip, phone, contract) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 values)
        .Execute();
}

std::optional<frmAuthors::Conflict> frmAuthors::updateByRecordset() {
    ado::Recordset authors;
    authors.Open(ado::boundCommand(mConnection, kSelectAuthor, {msCurrentId}), ado::adOpenKeyset,
                 ado::adLockOptimistic);
    QVariantList row;
    try {
        // Reading au_id is where a row deleted by someone else shows: there is no current row.
        row = rowOf(authors, &ado::Field::Value);
    } catch (const sql::Error& error) {
        if (error.first().number != sql::status::kNoCurrentRecord)
            throw;
        return Conflict{ado::numberedErrorLines(mConnection, error), std::nullopt};
    }
    if (changedSinceShown(row))
        return Conflict{ado::numberedErrorLines(mConnection, sql::rowChangedError()), row};
    if (txtId->text() != ado::textOf(row.front()))
        authors.Fields(boxColumns_.front().column).SetValue(txtId->text());
    for (const BoxColumn& b : boxColumns_.sliced(1))
        authors.Fields(b.column).SetValue(b.box->text());
    authors.Fields(kContract).SetValue(chkContract->isChecked());
    try {
        // Optimistic: a change by someone else since the row was read above makes it fail.
        authors.Update();
    } catch (const sql::Error& error) {
        const long status = authors.Status();
        if (!(status & ado::adRecConcurrencyViolation))
            throw;
        if (status & ado::adRecDBDeleted)
            return Conflict{ado::numberedErrorLines(mConnection, error), std::nullopt};
        return Conflict{ado::numberedErrorLines(mConnection, error),
                        rowOf(authors, &ado::Field::UnderlyingValue)};
    }
    authors.Close();
    return std::nullopt;
}

std::optional<frmAuthors::Conflict> frmAuthors::updateByStatement() {
    QVariantList values = boxValues();
    values.last() = chkContract->isChecked() ? 1 : 0;
    values.append(msCurrentId);
    // Only the row as it was shown is updated, so that no change another user made since is
    // written over.
    QString text = QStringLiteral("update authors set au_id = ?, au_fname = ?, au_lname = ?, "
                                  "address = ?, city = ?, state = ?, zip = ?, phone = ?, "
                                  "contract = ? where au_id = ?");
    for (int i = 1; i < boxColumns_.size(); ++i) {
        const QVariant& shown = shownRow_.value(i);
        text += QStringLiteral(" and ") + boxColumns_[i].column;
        if (shown.isValid()) {
            text += QStringLiteral(" = ?");
            values.append(ado::textOf(shown));
        } else {
            text += QStringLiteral(" is null");
        }
    }
    text += QStringLiteral(" and contract = ?");
    values.append(shownRow_.value(boxColumns_.size()).toBool() ? 1 : 0);
    long rowsAffected = 0;
    ado::boundCommand(mConnection, text, values).Execute(&rowsAffected);
    if (rowsAffected > 0)
        return std::nullopt;
    // The statement's refusal is the one an optimistic recordset gives.
    return Conflict{ado::numberedErrorLines(mConnection, sql::rowChangedError()), readAuthor(msCurrentId)};
}

// Nothing was written because another user changed or deleted the author first: the conflict
// view decides. Returns whether nothing is left to save: the edits were written over the stored
// row (Keep mine), or dropped for it (Take theirs); Cancel keeps them in the boxes.
bool frmAuthors::resolveConflict(const Conflict& conflict, bool byStatement) {
    const QVariantList yours = boxValues();
    const QList<int> edited = editedFields();
    forms::ConflictRow row{{}, !conflict.stored, {}};
    for (const int f : edited)
        row.fields.append({caption(f), ado::textOf(shownRow_.value(f)), ado::textOf(yours[f]),
                           conflict.stored ? ado::textOf(conflict.stored->value(f)) : QString()});
    const std::optional<forms::Resolution> decided = forms::resolveConflict(this, conflict.refusal, row);
    if (decided == forms::Resolution::KeepMine) {
        // Only the edits go over the stored row: the fields the user left take its values. The
        // row is written only while it still holds them.
        for (int f = 0; f < conflict.stored->size(); ++f)
            if (!edited.contains(f))
                setField(f, (*conflict.stored)[f]);
        shownRow_ = *conflict.stored;
        outdated_ = false;
        return SaveAuthor();
    }
    if (decided == forms::Resolution::TakeTheirs) {
        dropEdits();
        return !mbDirty;
    }
    if (conflict.stored) {
        outdated_ = true;
    } else if (byStatement) {
        // The item stands for a row that is gone. The edits become a new author, as if New had
        // been pressed and the boxes typed, so the next save adds the author again.
        if (const int item = penroll->find(msCurrentId); item >= 0)
            penroll->remove(item);
        penroll->setSelectedItem(-1);
        mbNewAuthor = true;
        cmdDelete->setEnabled(false);
    }
    return false;
}

// The server took the id, so an item that still holds it stands for a row that someone else has
// deleted or renamed since the list was read: it goes, rather than refuse the key.
void frmAuthors::dropStaleItem(const QString& id, int keep) {
    const int stale = penroll->find(id);
    if (stale >= 0 && stale != keep)
        penroll->remove(stale);
}

void frmAuthors::afterInsert() {
    mbNewAuthor = false;
    dropStaleItem(txtId->text(), -1);
    const int item = penroll->add(txtId->text(), QString());
    author_list::setAuthorItem(*penroll, item, txtLastName->text(), txtFirstName->text(),
                               txtAddress->text(), txtCity->text(), txtState->text(),
                               txtZip->text());
    penroll->setSelectedItem(item);
    msCurrentId = txtId->text();
}

void frmAuthors::afterUpdate() {
    dropStaleItem(txtId->text(), penroll->find(msCurrentId));
    const int item = penroll->find(msCurrentId);
    penroll->setKey(item, txtId->text());
    author_list::setAuthorItem(*penroll, item, txtLastName->text(), txtFirstName->text(),
                               txtAddress->text(), txtCity->text(), txtState->text(),
                               txtZip->text());
    msCurrentId = txtId->text();
}

void frmAuthors::cmdDeleteClick() {
    try {
        if (chkExecute->isChecked())
            deleteByStatement();
        else
            deleteByRecordset();
    } catch (const sql::Error& error) {
        ShowErrors(error);
        return;
    }
    const bool focused = cmdDelete->hasFocus();
    penroll->remove(penroll->find(msCurrentId));
    mbDirty = false;
    cmdUpdate->setEnabled(false);
    if (const int next = penroll->selectedItem(); next == -1)
        showNoAuthor();
    else
        penrollItemClick(next);
    // With no author left to show Delete turns itself off, and Qt would hand its focus on to
    // Use Execute, which the next Space would tick.
    if (focused && !cmdDelete->isEnabled())
        cmdNew->setFocus();
}

void frmAuthors::deleteByStatement() {
    ado::boundCommand(mConnection, QStringLiteral("delete from authors where au_id = ?"), {msCurrentId})
        .Execute();
}

void frmAuthors::deleteByRecordset() {
    ado::Recordset authors;
    authors.Open(ado::boundCommand(mConnection, kSelectAuthor, {msCurrentId}), ado::adOpenKeyset,
                 ado::adLockOptimistic);
    while (!authors.Eof()) {
        authors.Delete(ado::adAffectCurrent);
        authors.MoveNext();
    }
}

// No author to show: the authors table is empty, the connection could not be opened, or the
// last author was deleted. The boxes are emptied and disabled, and Update and Delete stay off
// until New starts an author (or the user picks one from the list).
void frmAuthors::showNoAuthor() {
    for (const BoxColumn& b : boxColumns_)
        b.box->setText(QString());
    // Unticked, so that New, finding the boxes empty already, still raises a change (its tick)
    // that turns Update on.
    chkContract->setChecked(false);
    setBoxesEnabled(false);
    mbDirty = false;
    mbNewAuthor = false;
    outdated_ = false;
    msCurrentId.clear();
    cmdUpdate->setEnabled(false);
    cmdDelete->setEnabled(false);
}

void frmAuthors::setBoxesEnabled(bool enabled) {
    for (const BoxColumn& b : boxColumns_)
        b.box->setEnabled(enabled);
    chkContract->setEnabled(enabled);
}

void frmAuthors::reselectCurrentItem() {
    penroll->setSelectedItem(penroll->find(msCurrentId));
}

// The current author is read again without a save: for a pending new author that is the author
// shown before New; one that another user deleted meanwhile goes from the list.
void frmAuthors::dropEdits() {
    const int item = penroll->find(msCurrentId);
    if (item < 0) {
        showNoAuthor();
        return;
    }
    penroll->setSelectedItem(item);
    loadAuthor(item);
}

void frmAuthors::ShowErrors(const sql::Error& error) {
    forms::showMessage(this, ado::numberedErrorLines(mConnection, error), forms::Buttons::Ok,
                       forms::Icon::None);
}

}  // namespace pubs::author_editor
