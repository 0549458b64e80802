/*
 * Reads and edits rows through a cursor held in a RecordsetState, which a Recordset shares with
 * the Field objects made from it. Both Open overloads refuse a recordset that still has a cursor,
 * turn their source into statement text and meet in the private open(), which attaches the new
 * cursor. Later calls reach it through openCursor(), which throws when there is none; those
 * wrapped in run() also record a failure with the connection. Closing finishes the pending
 * end-of-rows work and drops the cursor, after which the recordset can be opened again.
 */
#include "contracts/ado/recordset.h"

#include "contracts/ado/command.h"
#include "contracts/ado/detail/recordset_state.h"
#include "contracts/ado/detail/source.h"
#include "platform/sql/error.h"

#include <QScopeGuard>

namespace pubs::ado {

namespace detail {

sql::Cursor& RecordsetState::openCursor() const {
    if (!cursor)
        throwObjectClosed(kRecordsetSource);
    return *cursor;
}

// Null once the connection has been released; run() then rethrows the error unchanged.
ConnectionState* RecordsetState::connectionState() const {
    return connection.lock().get();
}

int RecordsetState::columnIndex(const QString& name) const {
    const QChar* data = name.constData();
    const qsizetype size = name.size();
    // The address without its low three bits, modulo 16, picks the slot: 0x1010 gives 514 and so
    // slot 2. 0x1090 gives 530, also slot 2, and the later literal then replaces the earlier one.
    const std::size_t slot = (reinterpret_cast<quintptr>(data) >> 3) % std::size(hits);
    // A hit skips the check for an open cursor. This works because close() empties the slots, so a
    // lookup on a closed recordset falls through to openCursor() and throws.
    if (hits[slot].data == data && hits[slot].size == size)
        return hits[slot].column;
    const QStringList& columns = openCursor().columnNames();
    // An exact match wins over one that differs in case; among equals the leftmost column is
    // taken.
    int found = int(columns.indexOf(name));
    if (found < 0) {
        for (int c = 0; c < columns.size() && found < 0; ++c)
            if (columns[c].compare(name, Qt::CaseInsensitive) == 0)
                found = c;
    }
    if (found < 0)
        throw sql::Error::layer(sql::status::kItemNotFound,
                                QStringLiteral("Item cannot be found in the collection corresponding "
                                               "to the requested name or ordinal."),
                                QStringLiteral("ADODB.Fields"));
    // Only literals keep their characters in one place for the whole run; a temporary's
    // address may be reused by another name, so only static data is remembered.
    if (!name.data_ptr().isMutable())
        hits[slot] = {data, size, found};
    return found;
}

RecordsetState::~RecordsetState() {
    try {
        close();
    } catch (const sql::Error&) {
        // A release has no caller to tell: the command's output values stay unavailable.
    }
}

void RecordsetState::close() {
    // The guard runs on return and on a throw alike, after the callback, which may still need the
    // cursor. The remembered columns are forgotten because the next source may order them
    // differently.
    const auto dropCursor = qScopeGuard([this] {
        cursor.reset();
        for (auto& hit : hits)
            hit = {};
    });
    if (onRowsDone) {
        // Cleared before the call, so the callback runs at most once even if it throws or close()
        // is called again.
        auto done = std::move(onRowsDone);
        onRowsDone = nullptr;
        done();
    }
}

namespace {

void requireClosed(const RecordsetState& state) {
    if (state.cursor)
        throw sql::Error::layer(sql::status::kBadArgument,
                                QStringLiteral("Operation is not allowed when the object is open."),
                                kRecordsetSource);
}

}  // namespace

}  // namespace detail

QString Field::Name() const {
    return state_->openCursor().columnNames().value(column_);
}

QVariant Field::Value() const {
    return state_->run([&] { return state_->openCursor().value(column_); });
}

// state_ is set last: a list that is empty, too long or mixed from several recordsets leaves it
// null, and read() then returns false whatever columns were gathered.
FieldTexts::FieldTexts(std::span<const Field> fields) {
    if (fields.empty() || fields.size() > kMaxFields)
        return;
    for (const Field& field : fields) {
        if (field.state_ != fields.front().state_)
            return;
        columns_[count_++] = field.column_;
    }
    state_ = fields.front().state_;
}

bool FieldTexts::read(std::string_view* bytes) const {
    return state_ && state_->run([&] { return state_->openCursor().textBytes({columns_, count_}, bytes); });
}

void Field::SetValue(const QVariant& value) {
    state_->run([&] { state_->openCursor().setValue(column_, value); });
}

QVariant Field::OriginalValue() const {
    return state_->run([&] { return state_->openCursor().originalValue(column_); });
}

// If a row was read with 10 and its update was refused because 12 is stored by now, this gives 12.
// Without a conflict it gives the original value; for a row that has gone, null.
QVariant Field::UnderlyingValue() const {
    return state_->run([&] {
        const sql::Cursor& cursor = state_->openCursor();
        const sql::RowConflict* conflict = cursor.conflict();
        if (!conflict)
            return cursor.originalValue(column_);
        return conflict->stored ? conflict->stored->value(column_) : sql::nullValue();
    });
}

Recordset::Recordset() : state_(std::make_shared<detail::RecordsetState>()) {}

void Recordset::SetCursorLocation(CursorLocationEnum location) {
    state_->cursorLocation = location;
}

CursorLocationEnum Recordset::CursorLocation() const {
    return state_->cursorLocation;
}

void Recordset::Open(const QString& source, const Connection& activeConnection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType, long options) {
    // Checked outside run(), so this refusal leaves the connection's error collection as it was.
    detail::requireClosed(*state_);
    detail::ConnectionState& connection = *activeConnection.state();
    connection.run([&] {
        sql::Driver& driver = connection.openDriver();
        const detail::CommandSource command{detail::sourceStatement(driver, source, options, 0), {}, {}};
        open(activeConnection, command, cursorType, lockType);
    });
}

void Recordset::Open(const Command& source, CursorTypeEnum cursorType, LockTypeEnum lockType,
                     long options) {
    detail::requireClosed(*state_);
    // This copy keeps the connection's state alive while the recordset opens.
    const Connection activeConnection = source.ActiveConnection();
    detail::ConnectionState& connection = *activeConnection.state();
    if (options == adCmdUnspecified)
        options = source.CommandType();
    connection.run([&] {
        open(activeConnection, detail::commandSource(connection.openDriver(), source, options),
             cursorType, lockType);
    });
}

void Recordset::open(const Connection& activeConnection, const detail::CommandSource& source,
                     CursorTypeEnum cursorType, LockTypeEnum lockType) {
    detail::ConnectionState& connection = *activeConnection.state();
    // adUseClient on the connection wins; otherwise the recordset's own setting decides, so either
    // one is enough for the client location.
    const auto location =
        connection.cursorLocation == adUseClient ? adUseClient : state_->cursorLocation;
    // The cursor is built before attachCursor is entered, so a failing statement leaves the
    // recordset closed.
    detail::attachCursor(*this, activeConnection,
                         detail::openCursor(connection.openDriver(), source, location, cursorType,
                                            lockType));
}

void Recordset::Close() {
    if (!state_->cursor)
        detail::throwObjectClosed(detail::kRecordsetSource);
    // Closing may run the rest of a procedure, which can fail like any statement.
    state_->run([&] { state_->close(); });
}

ObjectStateEnum Recordset::State() const {
    return state_->cursor ? adStateOpen : adStateClosed;
}

bool Recordset::Eof() const {
    return state_->openCursor().atEnd();
}

void Recordset::MoveNext() {
    state_->run([&] { state_->openCursor().moveNext(); });
}

// A Field keeps the column number, not the value or the row, so one kept across MoveNext reads the
// new current row.
Field Recordset::Fields(const QString& name) const {
    return Field(state_, state_->columnIndex(name));
}

Field Recordset::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw sql::Error::layer(sql::status::kItemNotFound,
                                QStringLiteral("Item cannot be found in the collection corresponding "
                                               "to the requested name or ordinal."),
                                QStringLiteral("ADODB.Fields"));
    return Field(state_, index);
}

int Recordset::FieldCount() const {
    return int(state_->openCursor().columnNames().size());
}

void Recordset::AddNew() {
    state_->run([&] { state_->openCursor().addNew(); });
}

void Recordset::Update() {
    state_->run([&] { state_->openCursor().update(); });
}

void Recordset::CancelUpdate() {
    state_->run([&] { state_->openCursor().cancelUpdate(); });
}

void Recordset::Delete(AffectEnum) {
    state_->run([&] { state_->openCursor().deleteCurrent(); });
}

void Recordset::UpdateBatch(AffectEnum affectRecords) {
    state_->run([&] {
        // Sending only some of the pending changes is not offered; sending all of them instead
        // would write what the caller meant to keep back.
        if (affectRecords != adAffectAll)
            throw sql::Error::layer(sql::status::kNotSupported,
                                    QStringLiteral("UpdateBatch sends all pending changes "
                                                   "(adAffectAll) or none."),
                                    detail::kRecordsetSource);
        state_->openCursor().updateBatch();
    });
}

long Recordset::Status() const {
    const sql::RowConflict* conflict = state_->openCursor().conflict();
    if (!conflict)
        return adRecOK;
    // A changed row gives 0x800; one that has gone gives 0x800 and 0x40000 together, 0x40800, so
    // callers need to test single flags with a bit mask.
    return conflict->stored ? adRecConcurrencyViolation : adRecConcurrencyViolation | adRecDBDeleted;
}

// Once the connection has been released, this returns a new closed one.
Connection Recordset::ActiveConnection() const {
    auto shared = state_->connection.lock();
    return shared ? Connection(std::move(shared)) : Connection();
}

}  // namespace pubs::ado
