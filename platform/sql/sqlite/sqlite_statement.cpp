#include "platform/sql/sqlite/sqlite_statement.h"

#include "platform/sql/currency.h"
#include "platform/sql/sqlite/sqlite_error.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>

namespace pubs::sql {

namespace {

// A column declared bit or boolean holds 0/1 and reads as a Boolean, as it does on a server.
// A column declared money_cents holds an amount of money as whole cents and reads as the exact
// amount, as a numeric column of a server does.
// Text affinity (a declared type naming CHAR, CLOB or TEXT) stores every value given to the
// column as text, so its values can be read as text without asking their type first.
SqliteStatement::ColumnKind kindOf(const char* declared) {
    if (!declared)
        return SqliteStatement::ColumnKind::Plain;
    const QByteArray type = QByteArray(declared).toLower();
    if (type == "bit" || type == "boolean" || type == "bool")
        return SqliteStatement::ColumnKind::Boolean;
    if (type == "money_cents")
        return SqliteStatement::ColumnKind::Money;
    if (type.contains("char") || type.contains("clob") || type.contains("text"))
        return SqliteStatement::ColumnKind::Text;
    return SqliteStatement::ColumnKind::Plain;
}

// The embedded database keeps money as integer cents, so an amount is bound as its cents:
// exactly, or not at all.
qint64 centsOf(const Value& value) {
    const std::optional<Currency> amount = Currency::fromValue(value);
    if (!amount)
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("'%1' is not an exact amount of money.").arg(value.toString()),
                           kSqliteSource);
    const std::optional<qint64> cents = amount->cents();
    if (!cents)
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("The amount %1 has a fraction of a cent, which the database "
                                          "cannot keep.").arg(amount->toString()),
                           kSqliteSource);
    return *cents;
}

}  // namespace

sqlite3_stmt* IdleSqliteStatements::take(const QByteArray& sql) {
    const auto found = std::find_if(idle_.begin(), idle_.end(),
                                    [&sql](const auto& entry) { return entry.first == sql; });
    if (found == idle_.end())
        return nullptr;
    sqlite3_stmt* statement = found->second;
    idle_.erase(found);
    return statement;
}

void IdleSqliteStatements::give(QByteArray sql, sqlite3_stmt* statement) {
    if (closed_) {
        sqlite3_finalize(statement);
        return;
    }
    if (idle_.size() == kMaxIdle) {
        sqlite3_finalize(idle_.front().second);
        idle_.erase(idle_.begin());
    }
    idle_.emplace_back(std::move(sql), statement);
}

void IdleSqliteStatements::finalizeAll() {
    closed_ = true;
    for (const auto& entry : idle_)
        sqlite3_finalize(entry.second);
    idle_.clear();
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql,
                                 std::shared_ptr<IdleSqliteStatements> idle)
    : db_(db), idle_(std::move(idle)), sql_(sql.toUtf8()) {
    stmt_ = idle_ ? idle_->take(sql_) : nullptr;
    if (!stmt_)
        prepare();
    const int columns = sqlite3_column_count(stmt_);
    columnKinds_.reserve(columns);
    for (int c = 0; c < columns; ++c)
        columnKinds_.append(kindOf(sqlite3_column_decltype(stmt_, c)));
    parameters_.resize(sqlite3_bind_parameter_count(stmt_));
    boundBytes_.resize(std::size_t(parameters_.size()));
}

void SqliteStatement::prepare() {
    const QByteArray& text = sql_;
    const char* tail = nullptr;
    checkSqlite(db_, sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, &tail));
    if (!stmt_)
        throw Error::layer(status::kErrorsInCommand, QStringLiteral("The command text is empty."),
                           kSqliteSource);
    if (tail && *tail) {
        const QByteArray rest = QByteArray(tail).trimmed();
        if (!rest.isEmpty() && rest != ";") {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw Error::layer(status::kErrorsInCommand,
                               QStringLiteral("Only one statement can be run at a time."),
                               kSqliteSource);
        }
    }
}

SqliteStatement::~SqliteStatement() {
    if (!idle_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // The error of a failed step was reported by step() already.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    idle_->give(std::move(sql_), stmt_);
}

int SqliteStatement::parameterCount() const {
    return int(parameters_.size());
}

QString SqliteStatement::parameterName(int index) const {
    return QString::fromUtf8(sqlite3_bind_parameter_name(stmt_, index + 1));
}

void SqliteStatement::rewind() {
    if (stepped_) {
        sqlite3_reset(stmt_);  // the error of a failed step was reported by step() already
        stepped_ = false;
    }
    hasRow_ = rowShown_ = false;
}

void SqliteStatement::checkIndex(int index) const {
    if (index < 0 || index >= parameters_.size())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("Parameter %1 is out of range.").arg(index + 1),
                           kSqliteSource);
}

void SqliteStatement::bindBytesAsText(int index, const QByteArray& bytes) {
    checkSqlite(db_, sqlite3_bind_text64(stmt_, index + 1, bytes.constData(),
                                         sqlite3_uint64(bytes.size()), SQLITE_STATIC, SQLITE_UTF8));
}

// Into the room of the text bound before, as bind() does; the text is not kept as a value,
// since only output parameters are read back.
void SqliteStatement::bindUtf8(int index, std::string_view text) {
    checkIndex(index);
    rewind();
    parameters_[index] = nullValue();
    QByteArray& bytes = boundBytes_[std::size_t(index)];
    bytes.resize(qsizetype(text.size()));
    std::copy(text.begin(), text.end(), bytes.data());
    bindBytesAsText(index, bytes);
}

void SqliteStatement::bind(int index, const Value& value, ParamType type, ParamDirection) {
    checkIndex(index);
    rewind();
    parameters_[index] = value;
    const int slot = index + 1;
    int rc = SQLITE_OK;
    if (isNull(value)) {
        rc = sqlite3_bind_null(stmt_, slot);
    } else {
        const auto id = value.metaType().id();
        if (type == ParamType::Decimal || value.metaType() == QMetaType::fromType<Currency>()) {
            rc = sqlite3_bind_int64(stmt_, slot, centsOf(value));
        } else if (type == ParamType::Boolean || id == QMetaType::Bool) {
            rc = sqlite3_bind_int(stmt_, slot, value.toBool() ? 1 : 0);
        } else if (type == ParamType::Integer || id == QMetaType::Int || id == QMetaType::LongLong ||
                   id == QMetaType::UInt || id == QMetaType::Short) {
            rc = sqlite3_bind_int64(stmt_, slot, value.toLongLong());
        } else if (type == ParamType::Double || id == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt_, slot, value.toDouble());
        } else if (type == ParamType::Blob || id == QMetaType::QByteArray) {
            const QByteArray& bytes = boundBytes_[std::size_t(index)] = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, slot, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_STATIC);
        } else {
            // As UTF-8: SQLite reads a leading U+FEFF of UTF-16 input as a byte-order mark
            // and drops it, but here it is a character of the value. Into the room of the text
            // bound before: a batch binds the same markers again and again.
            QByteArray& bytes = boundBytes_[std::size_t(index)];
            const QString text = value.toString();
            QStringEncoder toUtf8(QStringEncoder::Utf8);
            bytes.resize(toUtf8.requiredSpace(text.size()));
            bytes.truncate(toUtf8.appendToBuffer(bytes.data(), text) - bytes.constData());
            bindBytesAsText(index, bytes);
        }
    }
    checkSqlite(db_, rc);
}

void SqliteStatement::step() {
    stepped_ = true;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return;
    }
    hasRow_ = false;
    if (rc != SQLITE_DONE) {
        // sqlite3_reset() returns the same code; the message stays readable until then.
        try {
            throwSqliteError(db_, rc);
        } catch (...) {
            sqlite3_reset(stmt_);
            stepped_ = false;
            throw;
        }
    }
}

void SqliteStatement::execute() {
    rewind();
    step();
    rowsAffected_ = sqlite3_stmt_readonly(stmt_) ? 0 : sqlite3_changes64(db_);
}

bool SqliteStatement::fetch() {
    if (!stepped_)
        return false;
    if (rowShown_) {
        if (!hasRow_)
            return false;
        step();
    }
    rowShown_ = true;
    return hasRow_;
}

int SqliteStatement::columnCount() const {
    return int(columnKinds_.size());
}

QString SqliteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

Value SqliteStatement::value(int column) const {
    if (!hasRow_ || !rowShown_ || column < 0 || column >= columnKinds_.size())
        return nullValue();
    if (columnKinds_[column] == ColumnKind::Text) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        if (!text)
            return nullValue();
        return textFromUtf8(QByteArrayView(text, sqlite3_column_bytes(stmt_, column)));
    }
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return nullValue();
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_column_int64(stmt_, column);
        if (columnKinds_[column] == ColumnKind::Boolean)
            return number != 0;
        if (columnKinds_[column] == ColumnKind::Money)
            return QVariant::fromValue(Currency::fromCents(number));
        return number;
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QByteArray(data, sqlite3_column_bytes(stmt_, column));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return textFromUtf8(QByteArrayView(text, sqlite3_column_bytes(stmt_, column)));
    }
    }
}

// Two engine calls per value, as the least a reader of texts makes: a text column needs no
// probe of the value's type first, since it holds only texts and NULL, which has no text.
bool SqliteStatement::textBytes(std::span<const int> columns, std::string_view* bytes) const {
    if (!hasRow_ || !rowShown_)
        return false;
    // Held in locals: the engine's calls could change the members as far as the compiler knows,
    // which would reload them for every column.
    sqlite3_stmt* const stmt = stmt_;
    const ColumnKind* const kinds = columnKinds_.constData();
    const auto count = static_cast<std::size_t>(columnKinds_.size());
    for (const int column : columns) {
        if (static_cast<std::size_t>(column) >= count)
            return false;
        if (kinds[column] != ColumnKind::Text && sqlite3_column_type(stmt, column) != SQLITE_TEXT)
            return false;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        if (!text)
            return false;
        *bytes++ = std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    }
    return true;
}

Value SqliteStatement::parameterValue(int index) const {
    return index >= 0 && index < parameters_.size() ? parameters_[index] : nullValue();
}

}  // namespace pubs::sql
