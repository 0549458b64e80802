/*
 * Moves over and edits a desktop recordset by layering the object model's rules on a sql::Cursor.
 * The cursor holds the rows and the values being edited; the shared RecordsetState adds the BOF
 * flag, the edit mode and the read-only reason. A Field keeps that same state plus a column
 * number, so it follows each move and notices a close. Moves drop a pending edit before they test
 * the position, then run the cursor operation and refresh the BOF flag. Cursor operations go
 * through run(), which passes provider errors on untouched and reports others as the recordset's
 * own.
 */
#include "contracts/dao/recordset.h"

#include "contracts/dao/detail/state.h"

namespace pubs::dao {

namespace detail {

sql::Cursor& RecordsetState::openCursor() const {
    // A null cursor means either never opened or already closed; both fail with 3420.
    if (!cursor)
        fail(status::kObjectInvalid, QStringLiteral("Object invalid or no longer set: the recordset is closed."),
             kRecordsetSource);
    return *cursor;
}

int RecordsetState::columnIndex(const QString& name) const {
    const QStringList& columns = openCursor().columnNames();
    // When two columns share a name the first one wins, so the later one can be reached by index
    // only.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    fail(status::kItemNotFound, QStringLiteral("Item not found in this collection: the recordset has no field '%1'.").arg(name),
         kRecordsetSource);
}

bool RecordsetState::hasCurrentRecord() const {
    // A row being added counts as current although the cursor may stand on no row, as in an empty
    // recordset.
    return editMode == dbEditAdd || (!bof && !openCursor().atEnd());
}

void RecordsetState::requireCurrentRecord() const {
    if (!hasCurrentRecord())
        fail(status::kNoCurrentRecord, QStringLiteral("No current record."), kRecordsetSource);
}

void RecordsetState::requireRecords() const {
    // BOF alone is no failure: a recordset with rows can stand before its first one and still
    // move.
    if (bof && openCursor().atEnd())
        fail(status::kNoCurrentRecord, QStringLiteral("No current record: the recordset has none."), kRecordsetSource);
}

void RecordsetState::requireEditing() const {
    openCursor();
    if (editMode == dbEditNone)
        fail(status::kUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."),
             kRecordsetSource);
}

void RecordsetState::requireUpdatable() const {
    openCursor();
    if (!readOnlyReason.isEmpty())
        fail(status::kReadOnly, QStringLiteral("Cannot update: %1.").arg(readOnlyReason), kRecordsetSource);
}

void RecordsetState::dropEdit() {
    if (editMode != dbEditNone)
        openCursor().cancelUpdate();
    editMode = dbEditNone;
}

void RecordsetState::close() {
    // The cursor goes before the database, since this may be the last reference to the database
    // and so to its driver.
    cursor.reset();
    database.reset();
    editMode = dbEditNone;
}

}  // namespace detail

QString Field::Name() const {
    return state_->openCursor().columnNames().value(column_);
}

QVariant Field::Value() const {
    state_->requireCurrentRecord();
    return state_->run([&] { return state_->openCursor().value(column_); });
}

void Field::SetValue(const QVariant& value) {
    state_->requireEditing();
    state_->run([&] { state_->openCursor().setValue(column_, value); });
}

QVariant Field::OriginalValue() const {
    state_->requireCurrentRecord();
    return state_->run([&] { return state_->openCursor().originalValue(column_); });
}

// Gives an invalid QVariant both without a conflict and when the row was deleted; RecordStatus()
// tells these apart.
QVariant Field::VisibleValue() const {
    const sql::RowConflict* conflict = state_->openCursor().conflict();
    return conflict && conflict->stored ? conflict->stored->value(column_) : QVariant();
}

Recordset::Recordset() : state_(std::make_shared<detail::RecordsetState>()) {}

bool Recordset::Bof() const {
    state_->openCursor();
    return state_->bof;
}

bool Recordset::Eof() const {
    return state_->openCursor().atEnd();
}

void Recordset::MoveFirst() {
    sql::Cursor& cursor = state_->openCursor();
    state_->dropEdit();
    state_->requireRecords();
    state_->run([&] { cursor.moveFirst(); });
    state_->bof = cursor.atStart();
}

void Recordset::MoveLast() {
    sql::Cursor& cursor = state_->openCursor();
    state_->dropEdit();
    state_->requireRecords();
    state_->run([&] { cursor.moveLast(); });
    state_->bof = cursor.atStart();
}

void Recordset::MoveNext() {
    sql::Cursor& cursor = state_->openCursor();
    state_->dropEdit();
    // From the last of three rows one call reaches EOF and succeeds; the next call fails with
    // 3021.
    if (cursor.atEnd())
        detail::fail(detail::status::kNoCurrentRecord, QStringLiteral("No current record."), detail::kRecordsetSource);
    state_->run([&] { cursor.moveNext(); });
    state_->bof = false;
}

void Recordset::MovePrevious() {
    sql::Cursor& cursor = state_->openCursor();
    state_->dropEdit();
    // Only BOF is refused here, so stepping back from EOF is allowed.
    if (state_->bof)
        detail::fail(detail::status::kNoCurrentRecord, QStringLiteral("No current record."), detail::kRecordsetSource);
    state_->run([&] { cursor.movePrevious(); });
    state_->bof = cursor.atStart();
}

void Recordset::Move(long rows) {
    sql::Cursor& cursor = state_->openCursor();
    state_->dropEdit();
    // Must follow dropEdit(): a pending AddNew would otherwise pass as a current record.
    state_->requireCurrentRecord();
    state_->run([&] { cursor.moveBy(rows); });
    state_->bof = cursor.atStart();
}

Field Recordset::Fields(const QString& name) const {
    return Field(state_, state_->columnIndex(name));
}

Field Recordset::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        detail::fail(detail::status::kItemNotFound,
                     QStringLiteral("Item not found in this collection: the recordset has no field %1.").arg(index),
                     detail::kRecordsetSource);
    return Field(state_, index);
}

int Recordset::FieldCount() const {
    return int(state_->openCursor().columnNames().size());
}

void Recordset::Edit() {
    state_->requireUpdatable();
    state_->dropEdit();
    state_->requireCurrentRecord();
    // Only the mode changes here; the cursor first hears of the edit through SetValue() or
    // Update().
    state_->editMode = dbEditInProgress;
}

void Recordset::AddNew() {
    state_->requireUpdatable();
    state_->dropEdit();
    state_->run([&] { state_->openCursor().addNew(); });
    // Set after the cursor has accepted the new row, so a failed addNew() leaves no edit in
    // progress.
    state_->editMode = dbEditAdd;
}

void Recordset::Update() {
    state_->requireEditing();
    state_->run([&] { state_->openCursor().update(); });
    // Not reached when update() throws, so a refused edit stays open to be retried or cancelled.
    state_->editMode = dbEditNone;
    state_->bof = false;
}

void Recordset::CancelUpdate() {
    state_->requireEditing();
    state_->dropEdit();
}

void Recordset::Delete() {
    state_->requireUpdatable();
    state_->dropEdit();
    state_->requireCurrentRecord();
    state_->run([&] { state_->openCursor().deleteCurrent(); });
}

EditModeEnum Recordset::EditMode() const {
    state_->openCursor();
    return state_->editMode;
}

RecordStatusEnum Recordset::RecordStatus() const {
    const sql::RowConflict* conflict = state_->openCursor().conflict();
    // Tested before the edit mode, which still says edit in progress after a refused Update. A
    // conflict whose row still exists falls through and reports dbRecordModified.
    if (conflict && !conflict->stored)
        return dbRecordDBDeleted;
    switch (state_->editMode) {
    case dbEditInProgress:
        return dbRecordModified;
    case dbEditAdd:
        return dbRecordNew;
    case dbEditNone:
        break;
    }
    return dbRecordUnmodified;
}

void Recordset::ResyncUnderlyingValues() {
    state_->requireEditing();
    state_->run([&] { state_->openCursor().resyncUnderlyingValues(); });
}

bool Recordset::Updatable() const {
    state_->openCursor();
    return state_->readOnlyReason.isEmpty();
}

QString Recordset::readOnlyReason() const {
    return state_->readOnlyReason;
}

void Recordset::Close() {
    // Makes a second Close fail with 3420 instead of passing silently.
    state_->openCursor();
    state_->close();
}

}  // namespace pubs::dao
