/*
 * Runs one SELECT, remembers the primary key and a state for the rows it returns, and turns edits
 * into INSERT, UPDATE and DELETE statements addressed by key. A row's number indexes both keys_
 * and states_, so the two grow together. The current row's values come from the open statement
 * while current_ stands on its last fetched row, and from row_ afterwards; pending_ overrides both
 * for batch changes. setValue() opens an edit, update() writes it or files it in pending_, and
 * updateBatch() sends what was filed. Moves and refreshCurrent() call update() first, so an open
 * edit is written, not lost, when the caller moves on.
 */
#include "platform/sql/cursor/keyset_cursor.h"

#include "platform/sql/error.h"

#include <QRegularExpression>

#include <algorithm>

namespace pubs::sql {

namespace {

// Goes out as the source of the errors built here; the records of an engine error keep their own
// source, and a batch failure may add one with this source after them.
const QString kSource = QStringLiteral("ADODB.Recordset");
// Shares its error number with the deletion text below. Code that looks for a conflict compares
// the number and the origin, so the wording can change without affecting it.
const QString kRowChanged = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read.");
const QString kRowChangedForDeletion = QStringLiteral(
    "Row cannot be located for deletion. Some values may have been changed since it was last read.");

[[noreturn]] void fail(qint32 number, const QString& message) {
    throw Error::layer(number, message, kSource);
}

// For "SELECT id FROM titles WHERE x = 1" the name is "titles" and `end` is 21, the offset just
// after it, which is where lockingSelect() is told the table name ends.
struct TableName {
    QString name;
    qsizetype end;  // where the name ends in the statement
};

// The one table of "SELECT <columns> FROM <table> [WHERE ...]". Joins and lists of tables are
// refused: a row of theirs has no single key to be written back by.
TableName baseTable(const QString& select) {
    // The column list matches lazily, so the first "from" set off by white space is taken. The
    // second group catches what may not follow the name: a comma, or a word other than WHERE or
    // ORDER. "FROM a, b", "FROM a JOIN b" and an alias as in "FROM a x" all fill it and are
    // refused.
    static const QRegularExpression kSelect(
        QStringLiteral("^\\s*select\\s+.+?\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)?)"
                       "(\\s+(?!where\\b|order\\b)\\S+|\\s*,)?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = kSelect.match(select);
    if (!match.hasMatch() || match.capturedLength(2) > 0)
        fail(status::kNotSupported,
             QStringLiteral("An updatable recordset needs a statement that reads from one table."));
    return {match.captured(1), match.capturedEnd(1)};
}

// Null counts as equal to null and different from any value, so setting a null column to null is
// not a change.
bool sameValue(const Value& a, const Value& b) {
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return a == b;
}

}  // namespace

Error rowChangedError() {
    return Error::layer(status::kCantLocateRow, kRowChanged, kSource);
}

// The cells keep the default offset of -1, so texts_ stays empty and value() and bound() take the
// values from the cells themselves.
KeysetCursor::ReadRow::ReadRow(const QList<Value>& values) {
    cells_.reserve(values.size());
    for (const Value& value : values) cells_.append({value});
}

// Must run while the statement stands on the row, since it copies from there. With the columns 7,
// "Ann" and "Lee", and both texts handed out as bytes, the buffer becomes "AnnLee": the first cell
// holds its value with offset -1, the others are offset 0 and offset 3, size 3 each.
KeysetCursor::ReadRow KeysetCursor::ReadRow::of(const Statement& statement, int columns) {
    ReadRow row;
    row.cells_.resize(columns);
    row.texts_.reserve(256);  // a row of names and addresses, in one allocation
    for (int c = 0; c < columns; ++c) {
        Cell& cell = row.cells_[c];
        std::string_view bytes;
        if (statement.textBytes({&c, 1}, &bytes)) {
            // An offset and not a pointer, because a later append may outgrow the reserved space
            // and move the buffer.
            cell.at = row.texts_.size();
            cell.size = qsizetype(bytes.size());
            row.texts_.append(bytes.data(), cell.size);
        } else {
            cell.value = statement.value(c);
        }
    }
    return row;
}

// Text is decoded anew at each call; callers that need a row's values more than once should keep
// the result.
Value KeysetCursor::ReadRow::value(int column) const {
    const Cell& cell = cells_[column];
    return cell.at < 0 ? cell.value : Value(textFromUtf8(QByteArrayView(texts_).sliced(cell.at, cell.size)));
}

// A text is bound as a view into texts_, not as a copy. The ReadRow must therefore stay alive and
// unchanged until the statement that uses the parameter has been executed.
BoundValue KeysetCursor::ReadRow::bound(int column) const {
    const Cell& cell = cells_[column];
    if (cell.at < 0)
        return {cell.value, ParamType::Unknown, {}};
    return {{}, ParamType::Unknown, std::string_view(texts_.constData() + cell.at, std::size_t(cell.size))};
}

QList<Value> KeysetCursor::ReadRow::values() const {
    QList<Value> values;
    values.reserve(cells_.size());
    for (int c = 0; c < cells_.size(); ++c) values.append(value(c));
    return values;
}

QList<Value> KeysetCursor::RowValues::all() const {
    QList<Value> all;
    all.reserve(values.size());
    for (int c = 0; c < values.size(); ++c) all.append(value(c));
    return all;
}

// Leaves the cursor on the first row, or at the end when there is none. The driver is held by
// reference and must outlive the cursor, whose destructor may still roll back through it.
KeysetCursor::KeysetCursor(Driver& driver, const QString& select,
                           const QList<BoundValue>& parameters, Concurrency concurrency)
    : driver_(driver), concurrency_(concurrency) {
    const TableName from = baseTable(select);
    table_ = from.name;
    // In the caller's transaction the rows are locked as they are read, so the values the
    // caller reads are the ones an edit replaces.
    lockedAtOpen_ = concurrency_ == Concurrency::Pessimistic && driver_.inTransaction();
    open_ = driver_.prepare(lockedAtOpen_ ? driver_.dialect().lockingSelect(select, from.end) : select);
    bindAll(*open_, parameters);
    open_->execute();
    const int count = open_->columnCount();
    for (int c = 0; c < count; ++c) {
        columns_.append(open_->columnName(c));
        quotedColumns_.append(driver_.dialect().quoteIdentifier(columns_.back()));
    }
    // Key columns are matched to the selected ones by name, without regard to case. keyColumns_
    // follows the order in which the dialect names the key, and packed keys, conditions and bound
    // values all use that order.
    for (const QString& key : driver_.dialect().primaryKey(driver_, table_)) {
        int index = -1;
        for (int c = 0; c < count && index < 0; ++c)
            if (columns_[c].compare(key, Qt::CaseInsensitive) == 0)
                index = c;
        if (index < 0)
            fail(status::kNotSupported,
                 QStringLiteral("An updatable recordset must select the key column %1 of %2.")
                     .arg(key, table_));
        keyColumns_.append(index);
    }
    if (keyColumns_.isEmpty())
        fail(status::kNotSupported,
             QStringLiteral("The table %1 has no primary key, so its rows cannot be updated.").arg(table_));
    keys_ = PackedKeys(int(keyColumns_.size()));
    open_->fetchWithEveryRow(
        std::span<const int>(keyColumns_.constData(), std::size_t(keyColumns_.size())));
    // With a first row, keys_ has one entry and current_ is 0, so the cursor stands on the open
    // statement. Without one, keys_ is empty and the same current_ of 0 already means the end.
    if (open_->fetch())
        readKeyFromOpenStatement();
    else
        open_.reset();
    // A cursor that writes row by row reads its keyset whole, so its statement is done and holds
    // no read lock while the cursor stays open.
    if (concurrency_ != Concurrency::BatchOptimistic)
        readRestOfKeyset();
}

KeysetCursor::~KeysetCursor() {
    rollbackOwnTransaction();
}

// The flag is cleared before the commit and set again when it fails, because
// rollbackOwnTransaction() does nothing unless the flag is set. The commit's error is passed on
// after the rollback.
void KeysetCursor::commitOwnTransaction() {
    ownTransaction_ = false;
    try {
        driver_.commit();
    } catch (const Error&) {
        ownTransaction_ = true;
        rollbackOwnTransaction();
        throw;
    }
}

// Clearing the flag first makes a second call harmless, so cancelUpdate(), the error paths and the
// destructor can all call this without asking whether a transaction was begun. It must not throw,
// as the destructor uses it.
void KeysetCursor::rollbackOwnTransaction() noexcept {
    if (!ownTransaction_)
        return;
    ownTransaction_ = false;
    try {
        driver_.rollback();
    } catch (const Error&) {
        // Nothing of the edit was committed; a connection that cannot roll back is broken, and
        // its engine ends the transaction. The failure that led here is the one to report.
    }
}

void KeysetCursor::bindAll(Statement& statement, const QList<BoundValue>& parameters) const {
    for (int i = 0; i < parameters.size(); ++i) statement.bind(i, parameters[i]);
}

// Adds exactly one key and one state, which keeps a row's number the same in keys_ and states_.
// The statement must stand on a freshly fetched row.
void KeysetCursor::readKeyFromOpenStatement() {
    keys_.startRow();
    for (const int column : keyColumns_) {
        std::string_view bytes;
        if (open_->textBytes({&column, 1}, &bytes))
            keys_.addText(bytes);
        else
            keys_.addValue(open_->value(column));
    }
    states_.push_back(RowState::Unchanged);
}

void KeysetCursor::readRestOfKeyset() {
    if (!open_)
        return;
    // Has to happen before the next fetch, which moves the statement off the current row. Once
    // more keys are added, current_ is no longer the last one and readers turn to row_. With 5
    // keys read and current_ at 4, row 4 is saved here.
    if (onOpenStatement())
        row_ = readValues();  // the current row keeps the values it was read with
    while (open_->fetch())
        readKeyFromOpenStatement();
    open_.reset();
    keys_.squeeze();
}

// The new row's number is keys_.size() - 1 after the call, which update() relies on to find it.
void KeysetCursor::appendKey(const QList<Value>& key, RowState state) {
    keys_.startRow();
    for (const Value& value : key)
        keys_.addValue(value);
    states_.push_back(state);
}

QList<Value> KeysetCursor::keyOf(const QList<Value>& row) const {
    QList<Value> key;
    key.reserve(keyColumns_.size());
    for (const int column : keyColumns_)
        key.append(row[column]);
    return key;
}

// Takes values set by the edit over those read, so an edit that sets a key column yields the key
// the row has after the write.
QList<Value> KeysetCursor::keyOf(const RowValues& row) const {
    QList<Value> key;
    key.reserve(keyColumns_.size());
    for (const int column : keyColumns_)
        key.append(row.value(column));
    return key;
}

// Deleted and vanished rows keep their numbers in the keyset, so being in range is not enough: the
// state must also be one of a row that exists.
void KeysetCursor::checkCurrentRow() const {
    if (current_ < 0 || current_ >= keys_.size())
        throwNoCurrentRecord();
    const RowState state = states_[std::size_t(current_)];
    if (state == RowState::Deleted || state == RowState::Gone)
        throwNoCurrentRecord();
}

// Gives the values as read, without the open edit or a pending change. The current row must be
// valid, because row_ may still hold another row's values otherwise.
QList<Value> KeysetCursor::readValues() const {
    if (!onOpenStatement())
        return row_;
    QList<Value> values;
    values.reserve(columns_.size());
    for (int c = 0; c < columns_.size(); ++c)
        values.append(open_->value(c));
    return values;
}

KeysetCursor::ReadRow KeysetCursor::readRow() const {
    return onOpenStatement() ? ReadRow::of(*open_, int(columns_.size())) : ReadRow(row_);
}

// Built on first use and kept, as table and columns do not change after the constructor. With key
// column id and another column name, the checked text is "id = ?" with the quoted name, then the
// dialect's null-safe comparison for name. The latter is needed because a plain "=" does not match
// null with null in SQL.
const QString& KeysetCursor::condition(bool checked) const {
    QString& text = checked ? checkedCondition_ : keyCondition_;
    if (!text.isEmpty())
        return text;
    QStringList terms;
    for (const int column : keyColumns_) terms.append(quotedColumns_[column] + QStringLiteral(" = ?"));
    if (checked)
        for (int c = 0; c < columns_.size(); ++c)
            if (!keyColumns_.contains(c))
                terms.append(driver_.dialect().nullSafeEquals(quotedColumns_[c]));
    text = terms.join(QStringLiteral(" AND "));
    return text;
}

// Must add values in the same order in which condition() lists its terms, one value a term; a
// change to one needs the same change in the other.
void KeysetCursor::appendCondition(QList<BoundValue>& parameters, const ReadRow& row,
                                   bool checked) const {
    for (const int column : keyColumns_) parameters.append(row.bound(column));
    if (checked)
        for (int c = 0; c < columns_.size(); ++c)
            if (!keyColumns_.contains(c))
                parameters.append(row.bound(c));
}

// The cache key is the kind letter and one digit a column: an unchecked update of the second of
// three columns is "U010". `make` runs only when that key is new. Two writes with different texts
// must not share a key, hence separate letters for the checked and unchecked forms.
const QString& KeysetCursor::writeText(char kind, const QList<bool>& changed,
                                       const std::function<QString()>& make) const {
    std::string shape(1, kind);
    for (const bool written : changed) shape += written ? '1' : '0';
    auto text = writeTexts_.find(shape);
    if (text == writeTexts_.end())
        text = writeTexts_.emplace(std::move(shape), make()).first;
    return text->second;
}

// Returns nothing when the key finds no row, which callers take as deleted. For a locking read,
// the length of the part before WHERE is passed as the place where the table name ends.
std::optional<QList<Value>> KeysetCursor::readByKey(const QList<Value>& key, bool lock) const {
    const QString from =
        QStringLiteral("SELECT %1 FROM %2").arg(quotedColumns_.join(QStringLiteral(", ")), table_);
    const QString select = from + QStringLiteral(" WHERE ") + condition(false);
    auto statement =
        driver_.prepare(lock ? driver_.dialect().lockingSelect(select, from.size()) : select);
    for (int k = 0; k < key.size(); ++k) statement->bind(k, key[k]);
    statement->execute();
    if (!statement->fetch())
        return std::nullopt;
    QList<Value> values(columns_.size());
    for (int c = 0; c < columns_.size(); ++c)
        values[c] = statement->value(c);
    return values;
}

// A row that is not found becomes Gone and row_ keeps its earlier contents, so the caller must
// look at the state before it uses row_. On success row_ is overwritten even if `row` is not yet
// the current one; seek() sets current_ afterwards.
void KeysetCursor::refresh(qsizetype row, bool lock) {
    std::optional<QList<Value>> values = readByKey(keys_.key(row), lock);
    if (!values) {
        states_[std::size_t(row)] = RowState::Gone;
        return;
    }
    row_ = std::move(*values);
}

bool KeysetCursor::anyLiveRow() const {
    return std::any_of(states_.begin(), states_.end(), live);
}

// With no row left to stand on, both ends are reached at once.
bool KeysetCursor::atEnd() const {
    // A row being added is a row to stand on, even when the keyset is empty.
    if (adding())
        return false;
    return current_ >= keys_.size() || (current_ < 0 && !anyLiveRow());
}

bool KeysetCursor::atStart() const {
    if (adding())
        return false;
    // Past the last row counts as the start only when the statement is closed, since an open one
    // may still bring rows.
    return current_ < 0 || (current_ >= keys_.size() && !open_ && !anyLiveRow());
}

void KeysetCursor::seek(qsizetype at, int step) {
    readRestOfKeyset();
    for (; at >= 0 && at < keys_.size(); at += step) {
        const RowState state = states_[std::size_t(at)];
        // Only unchanged rows are read again. Modified and added ones are shown from pending_, so
        // row_ is not loaded for them and must not be used for their values.
        if (state == RowState::Unchanged)
            refresh(at, false);
        // The state is looked up again because refresh() may just have set it to Gone.
        if (live(states_[std::size_t(at)]))
            break;
    }
    // Keeps the position within -1 and keys_.size(). From row 0 of three, with rows 1 and 2
    // deleted, moving forward leaves `at` at 3, which is the end.
    current_ = qBound(qsizetype(-1), at, keys_.size());
}

void KeysetCursor::moveNext() {
    if (edit_)
        update();
    if (atEnd())
        throwNoCurrentRecord();
    if (open_) {
        // A batch's first walk: the next row is the open statement's next one.
        ++current_;
        // current_ has already advanced. From row 2 of 3 known keys it is 3: a fetched row brings
        // the count to 4, so the cursor stands on the open statement again, while a failed fetch
        // leaves the count at 3 and current_ at the end.
        if (open_->fetch()) {
            readKeyFromOpenStatement();
        } else {
            open_.reset();
            keys_.squeeze();
        }
        return;
    }
    seek(current_ + 1, 1);
}

void KeysetCursor::movePrevious() {
    if (edit_)
        update();
    if (atStart())
        throwNoCurrentRecord();
    seek(current_ - 1, -1);
}

void KeysetCursor::moveFirst() {
    if (edit_)
        update();
    seek(0, 1);
}

void KeysetCursor::moveLast() {
    if (edit_)
        update();
    // Needed before the next line, whose argument is computed from keys_.size() before seek()
    // would read the remaining keys.
    readRestOfKeyset();
    seek(keys_.size() - 1, -1);
}

// A row with a pending change keeps it, and a row still on the open statement is not read again.
// If the row has vanished, no error is raised here; the next access to it reports that there is no
// current record.
void KeysetCursor::refreshCurrent() {
    if (edit_)
        update();
    checkCurrentRow();
    if (states_[std::size_t(current_)] == RowState::Unchanged && !onOpenStatement())
        refresh(current_, false);
}

// An unknown column gives null here, whereas setValue() refuses it.
Value KeysetCursor::value(int column) const {
    if (column < 0 || column >= columns_.size())
        return nullValue();
    if (edit_)
        return edit_->row.value(column);
    checkCurrentRow();
    // Past checkCurrentRow(), a state other than Unchanged is Modified or Added. update() files
    // both in pending_ before or together with the state, so the lookup finds an entry.
    if (states_[std::size_t(current_)] != RowState::Unchanged)
        return pending_.at(current_).value(column);
    return onOpenStatement() ? open_->value(column) : row_[column];
}

// onOpenStatement() is tested before states_ is indexed, because current_ may be -1 or past the
// last row.
bool KeysetCursor::textBytes(std::span<const int> columns, std::string_view* bytes) const {
    // Only the open statement holds a row as the engine's bytes; every other value is read
    // through value(), which also reports a row that is not there.
    if (edit_ || !onOpenStatement() || states_[std::size_t(current_)] != RowState::Unchanged)
        return false;
    return open_->textBytes(columns, bytes);
}

void KeysetCursor::addNew() {
    if (edit_)
        update();
    const auto columns = columns_.size();
    // All columns are marked known, so nothing is looked up in the empty base. None is marked
    // changed, so a direct insert names only the columns set later and leaves the rest to the
    // table's defaults.
    edit_ = Edit{{{}, QList<Value>(columns), QList<bool>(columns, true)}, QList<bool>(columns, false), true};
}

void KeysetCursor::beginEdit() {
    checkCurrentRow();
    // Locks taken at open last only as long as the transaction they were taken in; once it has
    // ended, the row has to be locked again.
    const bool locked = lockedAtOpen_ && driver_.inTransaction();
    if (concurrency_ == Concurrency::Pessimistic && !locked) {
        // If the caller has begun a transaction since the cursor was opened, the lock is taken in
        // that one, and ending it stays with the caller.
        if (!driver_.inTransaction()) {
            driver_.beginTransaction(TransactionKind::Write);
            ownTransaction_ = true;
        }
        try {
            // Reading under the lock replaces row_ with what is stored now, so the edit starts
            // from values nobody else can change meanwhile. The check after it refuses a row that
            // has been deleted.
            refresh(current_, true);
            checkCurrentRow();
        } catch (...) {
            rollbackOwnTransaction();
            throw;
        }
    }
    // A second edit of a row with a pending change starts from that change. It thus keeps the
    // values set earlier and the base first read, against which the batch will check.
    const auto pending = pending_.find(current_);
    const auto columns = columns_.size();
    edit_ = Edit{pending != pending_.end()
                     ? pending->second
                     : RowValues{readRow(), QList<Value>(columns), QList<bool>(columns, false)},
                 QList<bool>(columns, false), false};
}

void KeysetCursor::setValue(int column, const Value& value) {
    if (column < 0 || column >= columns_.size())
        fail(status::kItemNotFound, QStringLiteral("Item cannot be found in the collection "
                                                   "corresponding to the requested name or ordinal."));
    if (!edit_)
        beginEdit();
    conflict_.reset();  // a changed edit is another update, which may meet another row
    edit_->row.values[column] = value;
    // `known` says the value hides the one in base and stays with a pending change; `changed` says
    // this edit wrote the column and starts out false with each edit.
    edit_->row.known[column] = true;
    edit_->changed[column] = true;
}

// Drops the open edit only; changes already filed in pending_ stay there.
void KeysetCursor::cancelUpdate() {
    endEdit();
    rollbackOwnTransaction();
}

void KeysetCursor::endEdit() {
    edit_.reset();
    conflict_.reset();
}

// With the second and third of columns a, b, c changed, the text names b and c with two markers,
// and the parameters are their values in that order. With none changed, the row is made of
// defaults alone.
KeysetCursor::Write KeysetCursor::insertRow(const QList<Value>& values,
                                            const QList<bool>& changed) const {
    Write write;
    for (int c = 0; c < columns_.size(); ++c)
        if (changed[c])
            write.parameters.append({values[c], ParamType::Unknown});
    write.sql = writeText('I', changed, [&] {
        QStringList names;
        for (int c = 0; c < columns_.size(); ++c)
            if (changed[c])
                names.append(quotedColumns_[c]);
        return names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table_, names.join(QStringLiteral(", ")),
                                          QStringList(names.size(), QStringLiteral("?"))
                                              .join(QStringLiteral(", ")));
    });
    return write;
}

KeysetCursor::Write KeysetCursor::updateRow(const ReadRow& original,
                                            const QList<Value>& values, const QList<bool>& changed,
                                            bool checkOriginal) const {
    Write write;
    write.parameters.reserve(columns_.size() +
                             (checkOriginal ? columns_.size() : keyColumns_.size()));
    for (int c = 0; c < columns_.size(); ++c)
        if (changed[c])
            write.parameters.append({values[c], ParamType::Unknown});
    // Without a changed column the empty Write makes run() return at once, so no check against the
    // stored row takes place either.
    if (write.parameters.isEmpty())
        return {};
    // The SET values come before those of the condition, as their markers do in the text. Changing
    // name from Ann to Bea in row 7 with the check binds Bea, 7, Ann.
    appendCondition(write.parameters, original, checkOriginal);
    write.sql = writeText(checkOriginal ? 'C' : 'U', changed, [&] {
        QStringList assignments;
        for (int c = 0; c < columns_.size(); ++c)
            if (changed[c])
                assignments.append(quotedColumns_[c] + QStringLiteral(" = ?"));
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(table_, assignments.join(QStringLiteral(", ")), condition(checkOriginal));
    });
    write.missingRow = kRowChanged;
    return write;
}

KeysetCursor::Write KeysetCursor::deleteRow(const ReadRow& original, bool checkOriginal) const {
    Write write;
    appendCondition(write.parameters, original, checkOriginal);
    write.sql = writeText(checkOriginal ? 'E' : 'D', {}, [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, condition(checkOriginal));
    });
    write.missingRow = kRowChangedForDeletion;
    return write;
}

// The prepared map reuses a statement for an equal text, so its parameters are bound anew each
// time. Inserts leave missingRow empty and their row count is not looked at.
void KeysetCursor::run(const Write& write, PreparedWrites* prepared) {
    if (write.sql.isEmpty())
        return;
    std::unique_ptr<Statement> own;
    Statement* statement = nullptr;
    if (prepared) {
        std::unique_ptr<Statement>& slot = (*prepared)[write.sql];
        if (!slot)
            slot = driver_.prepare(write.sql);
        statement = slot.get();
    } else {
        own = driver_.prepare(write.sql);
        statement = own.get();
    }
    bindAll(*statement, write.parameters);
    statement->execute();
    if (!write.missingRow.isEmpty() && statement->rowsAffected() == 0)
        fail(status::kCantLocateRow, write.missingRow);
}

void KeysetCursor::update() {
    if (!edit_)
        return;
    const Edit& edit = *edit_;
    if (edit.adding) {
        if (concurrency_ == Concurrency::BatchOptimistic) {
            readRestOfKeyset();  // the new row comes after every row of the keyset
            appendKey(keyOf(edit.row.values), RowState::Added);
            pending_[keys_.size() - 1] = edit.row;
        } else {
            // The keyset is extended only after the insert succeeded. A refused insert leaves the
            // keyset as it was and the edit open for correction.
            run(insertRow(edit.row.values, edit.changed));
            appendKey(keyOf(edit.row.values), RowState::Unchanged);
            refresh(keys_.size() - 1, false);  // the server's defaults, and the check values
        }
        current_ = keys_.size() - 1;
    } else if (concurrency_ == Concurrency::BatchOptimistic) {
        pending_[current_] = edit.row;
        // An added row that is edited again stays Added, so the batch still sends it as an insert.
        RowState& state = states_[std::size_t(current_)];
        if (state == RowState::Unchanged)
            state = RowState::Modified;
    } else {
        try {
            const ReadRow& original = edit.row.base;
            try {
                run(updateRow(original, edit.row.values, edit.changed,
                              concurrency_ == Concurrency::Optimistic));
            } catch (const Error& error) {
                // The origin is tested with the number, so an engine error that happens to carry
                // the same number is not taken for a conflict.
                if (concurrency_ == Concurrency::Optimistic && error.origin() == Error::Origin::Layer &&
                    error.first().number == status::kCantLocateRow)
                    noteConflict(original);
                throw;
            }
            const QList<Value> key = keyOf(edit.row);
            // Comes before refresh(), which looks the row up by the key held in keys_; under the
            // old key it would find nothing and mark the row as gone.
            if (key != keyOf(original.values()))
                keys_.replace(current_, key);  // a changed key is found under its new value
            // A locked row holds what was written; an optimistic one is read again for the
            // values the next check compares.
            if (concurrency_ == Concurrency::Pessimistic)
                row_ = edit.row.all();
            else
                refresh(current_, false);
        } catch (...) {
            // When the transaction is the caller's, or there is none, the edit survives the
            // failure and can be corrected and tried again.
            if (ownTransaction_) {
                edit_.reset();  // its lock went with the rollback; a new edit locks again
                rollbackOwnTransaction();
            }
            throw;
        }
        if (ownTransaction_)
            commitOwnTransaction();
    }
    endEdit();
}

// The update stays refused until the caller decides: the edit is kept, and beside it what the
// row holds now, read by its key as it was read before the edit. When that read fails (the
// connection went), its failure is the one to report: a refusal always comes with the row.
void KeysetCursor::noteConflict(const ReadRow& original) {
    // Cleared first, so that a failing read below leaves no conflict from an earlier attempt
    // behind.
    conflict_.reset();
    const QList<Value> read = original.values();
    conflict_ = RowConflict{read, readByKey(keyOf(read), false)};
}

Value KeysetCursor::originalValue(int column) const {
    if (column < 0 || column >= columns_.size() || adding())
        return nullValue();
    if (conflict_)
        return conflict_->read[column];
    checkCurrentRow();
    const auto pending = pending_.find(current_);
    return pending != pending_.end() ? pending->second.base.value(column) : readValues()[column];
}

void KeysetCursor::resyncUnderlyingValues() {
    // The base class call must not return normally here, since the lines below use conflict_ and
    // the open edit.
    if (!conflict_)
        Cursor::resyncUnderlyingValues();
    if (!conflict_->stored)
        fail(status::kCantLocateRow,
             QStringLiteral("The row was deleted since it was read: there is no row to write over."));
    const QList<Value>& stored = *conflict_->stored;
    RowValues& row = edit_->row;
    // Columns the caller set keep the caller's values; the others take what is stored. If the
    // caller set name and someone else changed city, the edit then shows the new name and the new
    // city, and update() still writes name alone.
    for (int c = 0; c < columns_.size(); ++c)
        if (!edit_->changed[c])
            row.values[c] = stored[c];
    row.known.fill(true);
    // The next update checks against the row as stored now, which the view showed.
    row.base = ReadRow(stored);
    // originalValue() falls back to row_ once the conflict is cleared. `stored` refers into
    // conflict_, so the reset has to come last.
    row_ = stored;
    conflict_.reset();
}

void KeysetCursor::deleteCurrent() {
    if (adding()) {
        endEdit();
        return;
    }
    endEdit();
    checkCurrentRow();
    RowState& state = states_[std::size_t(current_)];
    if (concurrency_ == Concurrency::BatchOptimistic) {
        // The row was never sent to the database, so it goes straight to Gone and leaves no delete
        // to be sent.
        if (state == RowState::Added) {
            pending_.erase(current_);
            state = RowState::Gone;
            return;
        }
        auto [pending, first] = pending_.try_emplace(current_);
        // A row already modified keeps the base it was first read with. A new entry has only its
        // base filled, so its values and known lists must not be read; pendingWrite() and
        // updateBatch() treat deleted rows apart for that reason.
        if (first)
            pending->second.base = readRow();
        state = RowState::Deleted;
        return;
    }
    // The temporary row that the parameters point into lives until run() has returned. The state
    // changes only after that, so a failed delete leaves the row in place.
    run(deleteRow(readRow(), concurrency_ == Concurrency::Optimistic));
    state = RowState::Deleted;
}

KeysetCursor::Write KeysetCursor::pendingWrite(qsizetype row, const RowValues& pending) const {
    const RowState state = states_[std::size_t(row)];
    if (state == RowState::Deleted)
        return deleteRow(pending.base, true);
    // What was set to the value the row was read with is no change.
    QList<bool> changed(columns_.size());
    // A column read as A, set to B and then back to A is left out, and a row with no other change
    // sends nothing. For a new row the null columns are left out, so the table's defaults apply to
    // them.
    for (int c = 0; c < columns_.size(); ++c)
        changed[c] = state == RowState::Added
                         ? !isNull(pending.values[c])
                         : pending.known[c] && !sameValue(pending.values[c], pending.base.value(c));
    return state == RowState::Added ? insertRow(pending.values, changed)
                                    : updateRow(pending.base, pending.values, changed, true);
}

// Gives for example "the new row of titles with id 7", with strings in quotes and several key
// columns separated by commas. It starts in lower case to fit inside a sentence; batchFailure()
// raises the first letter where it begins one.
QString KeysetCursor::describeRow(qsizetype row) const {
    const QList<Value> key = keys_.key(row);
    QStringList parts;
    for (int k = 0; k < keyColumns_.size(); ++k) {
        const Value& value = key[k];
        const QString shown = isNull(value) ? QStringLiteral("NULL")
                              : value.metaType().id() == QMetaType::QString
                                  ? u'\'' + value.toString() + u'\''
                                  : value.toString();
        parts.append(columns_[keyColumns_[k]] + u' ' + shown);
    }
    return QStringLiteral("the %1row of %2 with %3")
        .arg(states_[std::size_t(row)] == RowState::Added ? QStringLiteral("new ") : QString(),
             table_, parts.join(QStringLiteral(", ")));
}

// A failed check with a known row has its first record extended by the row and the outcome. Any
// other error keeps its records as they are and gets one more at the end. The origin is passed on,
// so callers can still tell the two apart.
Error KeysetCursor::batchFailure(const Error& error, std::optional<qsizetype> row,
                                 bool rolledBack) const {
    const QString outcome = rolledBack ? QStringLiteral("no change of the batch was written.")
                                       : QStringLiteral("the batch stopped there.");
    QList<ErrorRecord> records = error.records();
    const bool conflict =
        error.origin() == Error::Origin::Layer && error.first().number == status::kCantLocateRow;
    if (conflict && row) {
        QString described = describeRow(*row);
        described[0] = described[0].toUpper();
        records.first().description +=
            QStringLiteral(" %1 was changed or deleted by another user since it was read; %2")
                .arg(described, outcome);
    } else {
        const QString where = row ? QStringLiteral(" at ") + describeRow(*row) : QString();
        records.append({error.first().number,
                        QStringLiteral("The batch update failed%1; %2").arg(where, outcome),
                        kSource,
                        {},
                        0});
    }
    return Error(records, error.origin());
}

void KeysetCursor::rollbackBatch() noexcept {
    try {
        driver_.rollback();
    } catch (const Error&) {
        // the first failure is the one to report; the engine ends the transaction
    }
}

// `rolledBack` only chooses the wording of the error; the rollback itself is left to the caller.
// Sending stops at the first failure.
void KeysetCursor::sendOneByOne(const std::vector<RowWrite>& writes, bool rolledBack) {
    // A batch of many rows runs the same few statement texts: each is prepared once.
    PreparedWrites prepared;
    for (const RowWrite& write : writes) {
        try {
            run(write.write, &prepared);
        } catch (const Error& error) {
            throw batchFailure(error, write.row, rolledBack);
        }
    }
}

// Runs of rows in a row with the same statement text go in one call each. A row that fails
// the optimistic check is named at once; the engine's refusal of a run is handed back, since
// the engine need not say which of its rows it refused.
std::optional<KeysetCursor::Refusal> KeysetCursor::sendInRuns(const std::vector<RowWrite>& writes) {
    // Only neighbours are joined, so the rows are written in their order: the texts A, A, B, A
    // make three runs of 2, 1 and 1 rows.
    for (std::size_t from = 0; from < writes.size();) {
        std::size_t to = from + 1;
        while (to < writes.size() && writes[to].write.sql == writes[from].write.sql) ++to;
        std::vector<QList<BoundValue>> sets;
        sets.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) sets.push_back(writes[i].write.parameters);
        std::vector<qint64> changed;
        try {
            changed = driver_.prepare(writes[from].write.sql)->executeEach(sets);
        } catch (const Error& error) {
            return Refusal{error, writes[from].row};
        }
        // The counts are read as one for each parameter set, in the order of the sets. A failed
        // check is thrown and not returned as a Refusal, so the caller rolls back without sending
        // the batch again.
        for (std::size_t i = from; i < to; ++i) {
            const Write& write = writes[i].write;
            if (!write.missingRow.isEmpty() && changed[i - from] == 0)
                throw batchFailure(Error::layer(status::kCantLocateRow, write.missingRow, kSource),
                                   writes[i].row, true);
        }
        from = to;
    }
    return std::nullopt;
}

// All or nothing. A run the engine refused is looked into by sending the batch again one row
// at a time, in a transaction rolled back whatever comes of it, which names the row refused
// as a batch sent so from the start does.
void KeysetCursor::sendInOwnTransaction(const std::vector<RowWrite>& writes) {
    std::optional<Refusal> refused;
    driver_.beginTransaction(TransactionKind::Write);
    try {
        refused = sendInRuns(writes);
        if (!refused)
            driver_.commit();
    } catch (...) {
        rollbackBatch();
        throw;
    }
    if (!refused)
        return;
    rollbackBatch();
    // Over a connection that is gone, nothing can be sent again.
    if (isConnectionLost(refused->error))
        throw batchFailure(refused->error, refused->firstRow, true);
    // A fresh transaction is needed because the refused one has been rolled back. Starting from
    // the same stored rows, the writes can be repeated one by one until the refused row shows up.
    driver_.beginTransaction(TransactionKind::Write);
    try {
        sendOneByOne(writes, true);
    } catch (...) {
        rollbackBatch();
        throw;
    }
    // Reached when each row went through alone. The batch is still undone, and the first refusal
    // is reported without naming a row.
    rollbackBatch();
    throw batchFailure(refused->error, std::nullopt, true);
}

void KeysetCursor::updateBatch() {
    // An edit still open is filed in pending_ first, so it goes out with this batch.
    update();
    readRestOfKeyset();  // no statement of the walk stays open while the batch writes
    std::vector<RowWrite> writes;
    // The parameters collected here may point into the texts held by pending_, so its entries must
    // stay untouched until the writes have been sent.
    for (const auto& [row, pending] : pending_) {
        Write write = pendingWrite(row, pending);
        if (!write.sql.isEmpty())
            writes.push_back({row, std::move(write)});
    }
    // In the caller's transaction each row goes on its own, so that a failure names its row
    // and leaves the rows before it for the caller to commit or roll back.
    if (driver_.inTransaction())
        sendOneByOne(writes, false);
    else
        sendInOwnTransaction(writes);
    // Runs only when the sending did not throw; after a failure the pending changes and states
    // remain as they were.
    for (const auto& [row, pending] : pending_) {
        RowState& state = states_[std::size_t(row)];
        if (state == RowState::Deleted) {
            state = RowState::Gone;
        } else {
            state = RowState::Unchanged;
            // As Unchanged, the current row is shown from row_ and no longer from pending_, so its
            // written values are moved there. Other rows are read again when the cursor moves to
            // them.
            if (row == current_)
                row_ = pending.all();
        }
    }
    pending_.clear();
}

}  // namespace pubs::sql
