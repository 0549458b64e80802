#include "platform/sql/cursor/keyset_cursor.h"

#include "platform/sql/error.h"

#include <QRegularExpression>

namespace pubs::sql {

namespace {

const QString kSource = QStringLiteral("ADODB.Recordset");

[[noreturn]] void fail(qint32 number, const QString& message) {
    throw Error::layer(number, message, kSource);
}

struct TableName {
    QString name;
    qsizetype end;  // where the name ends in the statement
};

// The one table of "SELECT <columns> FROM <table> [WHERE ...]". Joins and lists of tables are
// refused: a row of theirs has no single key to be written back by.
TableName baseTable(const QString& select) {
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

bool sameValue(const Value& a, const Value& b) {
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    return a == b;
}

}  // namespace

KeysetCursor::KeysetCursor(Driver& driver, const QString& select,
                           const QList<BoundValue>& parameters, Concurrency concurrency)
    : driver_(driver), concurrency_(concurrency) {
    const TableName from = baseTable(select);
    table_ = from.name;
    // In the caller's transaction the rows are locked as they are read, so the values the
    // caller reads are the ones an edit replaces.
    lockedAtOpen_ = concurrency_ == Concurrency::Pessimistic && driver_.inTransaction();
    auto statement =
        driver_.prepare(lockedAtOpen_ ? driver_.dialect().lockingSelect(select, from.end) : select);
    bindAll(*statement, parameters);
    statement->execute();
    const int count = statement->columnCount();
    for (int c = 0; c < count; ++c) {
        columns_.append(statement->columnName(c));
        quotedColumns_.append(driver_.dialect().quoteIdentifier(columns_.back()));
    }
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
    while (statement->fetch()) {
        Row row;
        row.original.reserve(count);
        for (int c = 0; c < count; ++c)
            row.original.append(statement->value(c));
        row.current = row.original;
        rows_.push_back(std::move(row));
    }
}

KeysetCursor::~KeysetCursor() {
    rollbackOwnTransaction();
}

void KeysetCursor::bindAll(Statement& statement, const QList<BoundValue>& parameters) const {
    for (int i = 0; i < parameters.size(); ++i)
        statement.bind(i, parameters[i].value, parameters[i].type);
}

const KeysetCursor::Row& KeysetCursor::currentRow() const {
    if (current_ >= qsizetype(rows_.size()))
        throwNoCurrentRecord();
    const Row& row = rows_[current_];
    if (row.state == RowState::Deleted || row.state == RowState::Gone)
        throwNoCurrentRecord();
    return row;
}

KeysetCursor::Row& KeysetCursor::currentRow() {
    return const_cast<Row&>(std::as_const(*this).currentRow());
}

QString KeysetCursor::keyCondition(QList<BoundValue>& parameters, const QList<Value>& original,
                                   bool allColumns) const {
    QStringList terms;
    for (int c = 0; c < columns_.size(); ++c) {
        const bool key = keyColumns_.contains(c);
        if (!key && !allColumns)
            continue;
        terms.append(key ? quotedColumns_[c] + QStringLiteral(" = ?")
                         : driver_.dialect().nullSafeEquals(quotedColumns_[c]));
        parameters.append({original[c], ParamType::Unknown});
    }
    return terms.join(QStringLiteral(" AND "));
}

void KeysetCursor::refresh(Row& row, bool lock) {
    QList<BoundValue> parameters;
    const QString from = QStringLiteral("SELECT %1 FROM %2").arg(quotedColumns_.join(QStringLiteral(", ")), table_);
    const QString select = from + QStringLiteral(" WHERE ") + keyCondition(parameters, row.original, false);
    auto statement = driver_.prepare(lock ? driver_.dialect().lockingSelect(select, from.size()) : select);
    bindAll(*statement, parameters);
    statement->execute();
    if (!statement->fetch()) {
        row.state = RowState::Gone;
        return;
    }
    for (int c = 0; c < columns_.size(); ++c)
        row.original[c] = statement->value(c);
    row.current = row.original;
}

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

void KeysetCursor::moveNext() {
    if (edit_)
        update();
    if (atEnd())
        throwNoCurrentRecord();
    ++current_;
    if (current_ < rows_.size() && rows_[current_].state == RowState::Unchanged)
        refresh(rows_[current_], false);
}

Value KeysetCursor::value(int column) const {
    if (column < 0 || column >= columns_.size())
        return nullValue();
    if (edit_)
        return edit_->values[column];
    return currentRow().current[column];
}

void KeysetCursor::addNew() {
    if (edit_)
        update();
    edit_ = Edit{QList<Value>(columns_.size()), QList<bool>(columns_.size(), false), true};
}

void KeysetCursor::beginEdit() {
    Row& row = currentRow();
    const bool locked = lockedAtOpen_ && driver_.inTransaction();
    if (concurrency_ == Concurrency::Pessimistic && !locked) {
        if (!driver_.inTransaction()) {
            driver_.beginTransaction(TransactionKind::Write);
            ownTransaction_ = true;
        }
        try {
            refresh(row, true);
            if (row.state == RowState::Gone)
                throwNoCurrentRecord();
        } catch (...) {
            rollbackOwnTransaction();
            throw;
        }
    }
    edit_ = Edit{row.current, QList<bool>(columns_.size(), false), false};
}

void KeysetCursor::setValue(int column, const Value& value) {
    if (column < 0 || column >= columns_.size())
        fail(status::kItemNotFound, QStringLiteral("Item cannot be found in the collection "
                                                   "corresponding to the requested name or ordinal."));
    if (!edit_)
        beginEdit();
    edit_->values[column] = value;
    edit_->changed[column] = true;
}

void KeysetCursor::cancelUpdate() {
    edit_.reset();
    rollbackOwnTransaction();
}

void KeysetCursor::insertRow(const QList<Value>& values, const QList<bool>& changed) {
    QStringList names;
    QStringList markers;
    QList<BoundValue> parameters;
    for (int c = 0; c < columns_.size(); ++c) {
        if (!changed[c])
            continue;
        names.append(quotedColumns_[c]);
        markers.append(QStringLiteral("?"));
        parameters.append({values[c], ParamType::Unknown});
    }
    auto statement = driver_.prepare(
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table_, names.join(QStringLiteral(", ")),
                                   markers.join(QStringLiteral(", "))));
    bindAll(*statement, parameters);
    statement->execute();
}

void KeysetCursor::updateRow(const QList<Value>& original, const QList<Value>& values,
                             const QList<bool>& changed, bool checkOriginal) {
    QStringList assignments;
    QList<BoundValue> parameters;
    for (int c = 0; c < columns_.size(); ++c) {
        if (!changed[c])
            continue;
        assignments.append(quotedColumns_[c] + QStringLiteral(" = ?"));
        parameters.append({values[c], ParamType::Unknown});
    }
    if (assignments.isEmpty())
        return;
    const QString where = keyCondition(parameters, original, checkOriginal);
    auto statement = driver_.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                         .arg(table_, assignments.join(QStringLiteral(", ")), where));
    bindAll(*statement, parameters);
    statement->execute();
    if (statement->rowsAffected() == 0)
        fail(status::kCantLocateRow, QStringLiteral("Row cannot be located for updating. Some values "
                                                    "may have been changed since it was last read."));
}

void KeysetCursor::deleteRow(const QList<Value>& original, bool checkOriginal) {
    QList<BoundValue> parameters;
    const QString where = keyCondition(parameters, original, checkOriginal);
    auto statement = driver_.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where));
    bindAll(*statement, parameters);
    statement->execute();
    if (statement->rowsAffected() == 0)
        fail(status::kCantLocateRow, QStringLiteral("Row cannot be located for deletion. Some values "
                                                    "may have been changed since it was last read."));
}

void KeysetCursor::update() {
    if (!edit_)
        return;
    const bool batch = concurrency_ == Concurrency::BatchOptimistic;
    const Edit& edit = *edit_;
    if (edit.adding) {
        Row row{edit.values, edit.values, batch ? RowState::Added : RowState::Unchanged};
        if (!batch) {
            insertRow(edit.values, edit.changed);
            refresh(row, false);  // the server's defaults, and the check values for later edits
        }
        rows_.push_back(std::move(row));
        current_ = qsizetype(rows_.size()) - 1;
    } else {
        Row& row = currentRow();
        if (batch) {
            row.current = edit.values;
            if (row.state == RowState::Unchanged)
                row.state = RowState::Modified;
        } else {
            try {
                updateRow(row.original, edit.values, edit.changed,
                          concurrency_ == Concurrency::Optimistic);
                row.original = edit.values;  // a changed key is found under its new value
                // A locked row holds what was written; an optimistic one is read again for the
                // values the next check compares.
                if (concurrency_ == Concurrency::Pessimistic)
                    row.current = edit.values;
                else
                    refresh(row, false);
            } catch (...) {
                if (ownTransaction_) {
                    edit_.reset();  // its lock went with the rollback; a new edit locks again
                    rollbackOwnTransaction();
                }
                throw;
            }
            if (ownTransaction_)
                commitOwnTransaction();
        }
    }
    edit_.reset();
}

void KeysetCursor::deleteCurrent() {
    if (adding()) {
        edit_.reset();
        return;
    }
    edit_.reset();
    Row& row = currentRow();
    if (concurrency_ == Concurrency::BatchOptimistic) {
        row.state = row.state == RowState::Added ? RowState::Gone : RowState::Deleted;
        return;
    }
    deleteRow(row.original, concurrency_ == Concurrency::Optimistic);
    row.state = RowState::Deleted;
}

void KeysetCursor::updateBatch() {
    update();
    const bool ownTransaction = !driver_.inTransaction();
    if (ownTransaction)
        driver_.beginTransaction(TransactionKind::Write);
    try {
        for (const Row& row : rows_) {
            QList<bool> changed(columns_.size());
            for (int c = 0; c < columns_.size(); ++c)
                changed[c] = row.state == RowState::Added ? !isNull(row.current[c])
                                                          : !sameValue(row.current[c], row.original[c]);
            switch (row.state) {
            case RowState::Modified:
                updateRow(row.original, row.current, changed, true);
                break;
            case RowState::Added:
                insertRow(row.current, changed);
                break;
            case RowState::Deleted:
                deleteRow(row.original, true);
                break;
            default:
                break;
            }
        }
        if (ownTransaction)
            driver_.commit();
    } catch (...) {
        if (ownTransaction) {
            try {
                driver_.rollback();
            } catch (const Error&) {
                // the first failure is the one to report; the engine ends the transaction
            }
        }
        throw;
    }
    for (Row& row : rows_) {
        if (row.state == RowState::Deleted)
            row.state = RowState::Gone;
        else if (row.state != RowState::Gone) {
            row.original = row.current;
            row.state = RowState::Unchanged;
        }
    }
}

}  // namespace pubs::sql
