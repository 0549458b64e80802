#include "platform/sql/sqlite/sqlite_statement.h"

#include "platform/sql/sqlite/sqlite_error.h"

#include <sqlite3.h>

namespace pubs::sql {

namespace {

// A column declared bit or boolean holds 0/1 and reads as a Boolean, as it does on a server.
// Text affinity (a declared type naming CHAR, CLOB or TEXT) stores every value given to the
// column as text, so its values can be read as text without asking their type first.
SqliteStatement::ColumnKind kindOf(const char* declared) {
    if (!declared)
        return SqliteStatement::ColumnKind::Plain;
    const QByteArray type = QByteArray(declared).toLower();
    if (type == "bit" || type == "boolean" || type == "bool")
        return SqliteStatement::ColumnKind::Boolean;
    if (type.contains("char") || type.contains("clob") || type.contains("text"))
        return SqliteStatement::ColumnKind::Text;
    return SqliteStatement::ColumnKind::Plain;
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray text = sql.toUtf8();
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
    const int columns = sqlite3_column_count(stmt_);
    columnKinds_.reserve(columns);
    for (int c = 0; c < columns; ++c)
        columnKinds_.append(kindOf(sqlite3_column_decltype(stmt_, c)));
    parameters_.resize(sqlite3_bind_parameter_count(stmt_));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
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

void SqliteStatement::bind(int index, const Value& value, ParamType type, ParamDirection) {
    if (index < 0 || index >= parameters_.size())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("Parameter %1 is out of range.").arg(index + 1),
                           kSqliteSource);
    rewind();
    parameters_[index] = value;
    const int slot = index + 1;
    int rc = SQLITE_OK;
    if (isNull(value)) {
        rc = sqlite3_bind_null(stmt_, slot);
    } else {
        const auto id = value.metaType().id();
        if (type == ParamType::Boolean || id == QMetaType::Bool) {
            rc = sqlite3_bind_int(stmt_, slot, value.toBool() ? 1 : 0);
        } else if (type == ParamType::Integer || id == QMetaType::Int || id == QMetaType::LongLong ||
                   id == QMetaType::UInt || id == QMetaType::Short) {
            rc = sqlite3_bind_int64(stmt_, slot, value.toLongLong());
        } else if (type == ParamType::Double || id == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt_, slot, value.toDouble());
        } else if (type == ParamType::Blob || id == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, slot, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
        } else {
            const QString text = value.toString();
            rc = sqlite3_bind_text16(stmt_, slot, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT);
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
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
    }
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return nullValue();
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_column_int64(stmt_, column);
        if (columnKinds_[column] == ColumnKind::Boolean)
            return number != 0;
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
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
    }
    }
}

bool SqliteStatement::textBytes(int column, std::string_view* bytes) const {
    if (!hasRow_ || !rowShown_ || column < 0 || column >= columnKinds_.size() ||
        sqlite3_column_type(stmt_, column) != SQLITE_TEXT)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text)
        return false;
    *bytes = std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    return true;
}

Value SqliteStatement::parameterValue(int index) const {
    return index >= 0 && index < parameters_.size() ? parameters_[index] : nullValue();
}

}  // namespace pubs::sql
