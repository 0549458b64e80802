/*
 * Implements the result set and its columns as thin handles over one shared state, which holds the
 * cursor, the edit mode and the two handlers. Operations that may reach the server pass through
 * changeRow, which restores a lost link, runs the operation on the open cursor and then notifies
 * the row handler. The edit mode kept here decides whether SetValue and Update are allowed, so it
 * has to change in step with the cursor's own pending edit.
 */
#include "contracts/rdo/rdo_resultset.h"

#include "contracts/rdo/detail/resultset_state.h"
#include "contracts/rdo/detail/run.h"

namespace pubs::rdo {

namespace detail {

sql::Cursor& ResultsetState::openCursor() const {
    if (!cursor)
        throwObjectClosed(kResultsetSource);
    return *cursor;
}

int ResultsetState::columnIndex(const QString& name) const {
    const QStringList& columns = openCursor().columnNames();
    // Compares without regard to case, and the first match wins when two columns share a name. An
    // unknown name ends in an error, so no caller has to check for a missing index.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    fail(sql::status::kItemNotFound, QStringLiteral("The result set has no column '%1'.").arg(name),
         kResultsetSource);
}

void ResultsetState::reconnectIfLost() const {
    // With the connection gone or closed there is nothing to restore, and it is left to openCursor
    // to report a closed result set.
    if (const std::shared_ptr<ConnectionState> over = connection.lock(); over && over->driver)
        over->openDriver();
}

}  // namespace detail

namespace {

[[noreturn]] void throwNotEditing() {
    detail::fail(sql::status::kNotSupported,
                 QStringLiteral("The row is not being edited: use Edit or AddNew first."),
                 detail::kResultsetSource);
}

sql::Cursor& updatableCursor(const detail::ResultsetState& state) {
    sql::Cursor& cursor = state.openCursor();
    if (!cursor.updatable())
        sql::throwReadOnlyCursor();
    return cursor;
}

void dropEdit(detail::ResultsetState& state, sql::Cursor& cursor) {
    // Also called when no edit is pending. The mode is reset after the cursor has let go of its
    // edit, so if the cancel throws, the mode stays as it was.
    cursor.cancelUpdate();
    state.editMode = rdEditNone;
}

// Runs one operation that changes the current row or what it holds, then tells the handler.
// These are the operations that may reach the server.
template <class Operation>
void changeRow(detail::ResultsetState& state, Operation&& operation) {
    detail::run(state.connection, [&] {
        // The link is restored before the cursor is fetched, because reconnecting may close a
        // result set that read from the lost statement. Fetched earlier, the reference could point
        // to a cursor that no longer exists.
        state.reconnectIfLost();
        operation(state.openCursor());
    });
    // Reached only when the operation succeeded, as a failure leaves by exception. The handler
    // runs outside detail::run, after the new row and edit mode are in place.
    if (state.rowCurrencyChange)
        state.rowCurrencyChange();
}

// A move drops the pending edit first, as the object model does; the cursor beneath would
// write it.
void move(detail::ResultsetState& state, void (sql::Cursor::*step)()) {
    changeRow(state, [&](sql::Cursor& cursor) {
        dropEdit(state, cursor);
        (cursor.*step)();
    });
}

}  // namespace

QVariant rdoColumn::Value() const {
    return detail::run(state_->connection, [&] { return state_->openCursor().value(column_); });
}

void rdoColumn::SetValue(const QVariant& value) {
    detail::run(state_->connection, [&] {
        sql::Cursor& cursor = state_->openCursor();
        if (state_->editMode == rdEditNone)
            throwNotEditing();
        cursor.setValue(column_, value);
    });
}

QVariant rdoColumn::OriginalValue() const {
    return detail::run([&] { return state_->openCursor().originalValue(column_); });
}

QVariant rdoColumn::BatchConflictValue() const {
    const sql::RowConflict* conflict = detail::run([&] { return state_->openCursor().conflict(); });
    // A conflict without a stored row means the row was deleted, so there is no value to show and
    // the result is Null.
    return conflict && conflict->stored ? conflict->stored->value(column_) : QVariant();
}

rdoColumn rdoResultset::rdoColumns(const QString& name) const {
    return detail::run(state_->connection, [&] { return rdoColumn(state_, state_->columnIndex(name)); });
}

bool rdoResultset::BOF() const {
    return detail::run(state_->connection, [&] { return state_->openCursor().atStart(); });
}

bool rdoResultset::Eof() const {
    return detail::run(state_->connection, [&] { return state_->openCursor().atEnd(); });
}

void rdoResultset::MoveFirst() {
    move(*state_, &sql::Cursor::moveFirst);
}

void rdoResultset::MoveLast() {
    move(*state_, &sql::Cursor::moveLast);
}

void rdoResultset::MoveNext() {
    move(*state_, &sql::Cursor::moveNext);
}

void rdoResultset::MovePrevious() {
    move(*state_, &sql::Cursor::movePrevious);
}

void rdoResultset::Move(long rows) {
    changeRow(*state_, [&](sql::Cursor& cursor) {
        dropEdit(*state_, cursor);
        cursor.moveBy(rows);
    });
}

void rdoResultset::Edit() {
    detail::run(state_->connection, [&] {
        // Edit goes through detail::run rather than changeRow: it neither restores the link first
        // nor calls the row handler.
        sql::Cursor& cursor = updatableCursor(*state_);
        dropEdit(*state_, cursor);
        cursor.value(0);  // a current row to edit, or the no-current-row error
        state_->editMode = rdEditInProgress;
    });
}

void rdoResultset::AddNew() {
    changeRow(*state_, [&](sql::Cursor&) {
        sql::Cursor& cursor = updatableCursor(*state_);
        dropEdit(*state_, cursor);
        cursor.addNew();
        state_->editMode = rdEditAdd;
    });
}

// A failed Update keeps the row in edit mode with its values, to be corrected or cancelled.
void rdoResultset::Update() {
    changeRow(*state_, [&](sql::Cursor& cursor) {
        if (state_->editMode == rdEditNone)
            throwNotEditing();
        // The handler runs while the edit mode is still set, so the SetValue calls it makes are
        // accepted. If it throws, the cursor is not updated and the edit mode stays.
        if (state_->beforeUpdate)
            state_->beforeUpdate();
        cursor.update();
        state_->editMode = rdEditNone;
    });
}

void rdoResultset::CancelUpdate() {
    changeRow(*state_, [&](sql::Cursor& cursor) { dropEdit(*state_, cursor); });
}

// While adding, Delete drops the new row and removes nothing; while editing, it drops the
// edits and removes the row being edited.
void rdoResultset::Delete() {
    changeRow(*state_, [&](sql::Cursor&) {
        sql::Cursor& cursor = updatableCursor(*state_);
        state_->editMode = rdEditNone;  // the cursor drops the edit even when the delete fails
        cursor.deleteCurrent();
    });
}

EditModeConstants rdoResultset::EditMode() const {
    return state_->editMode;
}

RowStatusConstants rdoResultset::Status() const {
    const sql::RowConflict* conflict = detail::run([&] { return state_->openCursor().conflict(); });
    // A deleted row is reported ahead of the edit mode: after a refused Update the mode is still
    // rdEditInProgress, which alone would give rdRowModified.
    if (conflict && !conflict->stored)
        return rdRowDBDeleted;
    switch (state_->editMode) {
    case rdEditInProgress:
        return rdRowModified;
    case rdEditAdd:
        return rdRowNew;
    case rdEditNone:
        break;
    }
    return rdRowUnmodified;
}

void rdoResultset::ResyncUnderlyingValues() {
    detail::run([&] { state_->openCursor().resyncUnderlyingValues(); });
}

void rdoResultset::Close() {
    detail::run(state_->connection, [&] {
        // Called for its check alone: closing a result set that is already closed raises the
        // object-closed error.
        state_->openCursor();
        state_->close();
    });
}

void rdoResultset::setRowCurrencyChange(std::function<void()> handler) {
    state_->rowCurrencyChange = std::move(handler);
}

void rdoResultset::setBeforeUpdate(std::function<void()> handler) {
    state_->beforeUpdate = std::move(handler);
}

}  // namespace pubs::rdo
