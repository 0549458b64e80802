#include "platform/sql/odbc/odbc_statement.h"

#include "platform/sql/currency.h"
#include "platform/sql/odbc/odbc_error.h"
#include "platform/sql/odbc/postgres_statements.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>

namespace pubs::sql {

namespace {

// Columns wider than this (in characters), or of unknown width, are read with SQLGetData.
constexpr SQLULEN kMaxBoundChars = 2000;
// The rows of one block: as many as fit in this many bytes of buffers, at most kMaxBlockRows.
constexpr qsizetype kBlockBytes = 512 * 1024;
constexpr SQLULEN kMaxBlockRows = 256;
// Room for a text or binary output parameter, in characters or bytes.
constexpr qsizetype kOutputChars = 4000;
constexpr SQLULEN kLongText = 4000;  // longer input texts are sent as long texts

ParamType resolvedType(const Value& value, ParamType type) {
    if (type != ParamType::Unknown)
        return type;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return ParamType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ParamType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ParamType::Double;
    case QMetaType::QByteArray:
        return ParamType::Blob;
    default:
        return value.metaType() == QMetaType::fromType<Currency>() ? ParamType::Decimal
                                                                   : ParamType::Text;
    }
}

QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

template <typename T>
QByteArray scalarBytes(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T scalarAt(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

OdbcStatement::OdbcStatement(SharedOdbcConnection connection, const QString& sql, const QString& source)
    : connection_(std::move(connection)), sql_(sql), source_(source) {
    std::vector<IdleOdbcStatement>& idle = connection_->idleStatements;
    const auto found = std::find_if(idle.begin(), idle.end(),
                                    [&sql](const IdleOdbcStatement& s) { return s.sql == sql; });
    SQLSMALLINT count = 0;
    if (found != idle.end()) {
        statement_ = std::move(found->handle);
        count = found->parameters;
        idle.erase(found);
    } else {
        statement_ = std::make_unique<OdbcHandle>(SQL_HANDLE_STMT, connection_->connection.get());
        check(SQLPrepareW(handle(), const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql.utf16())),
                          SQLINTEGER(sql.size())));
        check(SQLNumParams(handle(), &count));
    }
    parameters_.resize(count);
    check(SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0));
}

OdbcStatement::~OdbcStatement() {
    // A handle that cannot be reset (a connection the server dropped) is freed instead.
    const bool reset = SQL_SUCCEEDED(SQLFreeStmt(handle(), SQL_CLOSE)) &&
                       SQL_SUCCEEDED(SQLFreeStmt(handle(), SQL_UNBIND)) &&
                       SQL_SUCCEEDED(SQLFreeStmt(handle(), SQL_RESET_PARAMS)) &&
                       SQL_SUCCEEDED(SQLSetStmtAttr(handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0));
    if (!reset)
        return;
    std::vector<IdleOdbcStatement>& idle = connection_->idleStatements;
    if (idle.size() == OdbcConnection::kIdleStatements)
        idle.erase(idle.begin());
    idle.push_back({sql_, std::move(statement_), SQLSMALLINT(parameters_.size())});
}

SQLRETURN OdbcStatement::check(SQLRETURN rc) const {
    return checkOdbc(rc, SQL_HANDLE_STMT, handle(), source_);
}

void OdbcStatement::bind(int index, const Value& value, ParamType type, ParamDirection direction) {
    if (index < 0 || index >= parameters_.size())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("Parameter %1 is out of range.").arg(index + 1), source_);
    Parameter& parameter = parameters_[index];
    parameter.value = value;
    parameter.type = resolvedType(value, type);
    parameter.direction = direction;
    parameter.bound = true;
}

void OdbcStatement::bindParameters() {
    check(SQLFreeStmt(handle(), SQL_RESET_PARAMS));
    for (int i = 0; i < parameters_.size(); ++i) {
        Parameter& p = parameters_[i];
        if (!p.bound)
            throw Error::layer(status::kBadArgument,
                               QStringLiteral("Parameter %1 has no value.").arg(i + 1), source_);
        const bool output = p.direction != ParamDirection::Input;
        const bool input = p.direction == ParamDirection::Input ||
                           p.direction == ParamDirection::InputOutput;
        const bool null = !input || isNull(p.value);
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        qsizetype capacity = 0;  // bytes the driver may write for an output
        // Integers go as SQL_BIGINT: psqlODBC writes them as an untyped literal, so the server
        // takes the type from the context and accepts 1 or 0 for a boolean column (see
        // psqlOdbcOptions()).
        switch (p.type) {
        case ParamType::Integer:
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            p.buffer = scalarBytes<qint64>(null ? 0 : p.value.toLongLong());
            break;
        case ParamType::Boolean:
            cType = SQL_C_BIT;
            sqlType = SQL_BIT;
            p.buffer = scalarBytes<unsigned char>(!null && p.value.toBool() ? 1 : 0);
            break;
        case ParamType::Double:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            p.buffer = scalarBytes<double>(null ? 0.0 : p.value.toDouble());
            break;
        case ParamType::Blob:
            cType = SQL_C_BINARY;
            p.buffer = null ? QByteArray() : p.value.toByteArray();
            size = SQLULEN(qMax<qsizetype>(1, output ? kOutputChars : p.buffer.size()));
            sqlType = size > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            capacity = kOutputChars;
            break;
        case ParamType::Decimal: {
            // An exact decimal travels as its text, never through a double.
            const int id = p.value.metaType().id();
            if (!null && (id == QMetaType::Double || id == QMetaType::Float))
                throw Error::layer(status::kBadArgument,
                                   QStringLiteral("Parameter %1 is an exact decimal and cannot take "
                                                  "the binary fraction %2.")
                                       .arg(i + 1)
                                       .arg(p.value.toString()),
                                   source_);
            const QString text = null ? QString() : p.value.toString().trimmed();
            p.buffer = utf16Bytes(text);
            sqlType = output ? SQL_WVARCHAR : SQL_NUMERIC;
            const qsizetype point = text.indexOf(u'.');
            const qsizetype intDigits = (point < 0 ? text.size() : point) -
                                        (text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
            digits = SQLSMALLINT(point < 0 ? 0 : text.size() - point - 1);
            size = output ? SQLULEN(kOutputChars) : SQLULEN(qMax<qsizetype>(1, intDigits + digits));
            capacity = (kOutputChars + 1) * 2;
            break;
        }
        case ParamType::Text:
        case ParamType::Unknown:
            p.buffer = null ? QByteArray() : utf16Bytes(p.value.toString());
            size = SQLULEN(qMax<qsizetype>(1, output ? kOutputChars : p.buffer.size() / 2));
            sqlType = size > kLongText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            capacity = (kOutputChars + 1) * 2;
            break;
        }
        const qsizetype inputBytes = p.buffer.size();
        if (output && capacity > p.buffer.size())
            p.buffer.resize(capacity);
        p.indicator = null ? SQL_NULL_DATA : SQLLEN(inputBytes);
        const SQLSMALLINT ioType = p.direction == ParamDirection::Input         ? SQL_PARAM_INPUT
                                   : p.direction == ParamDirection::InputOutput ? SQL_PARAM_INPUT_OUTPUT
                                                                                : SQL_PARAM_OUTPUT;
        if (!input)
            p.value = nullValue();
        check(SQLBindParameter(handle(), SQLUSMALLINT(i + 1), ioType, cType, sqlType, size, digits,
                               p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator));
    }
}

void OdbcStatement::execute() {
    check(SQLFreeStmt(handle(), SQL_CLOSE));
    hasRow_ = resultsPending_ = false;
    columns_.clear();
    rowsAffected_ = 0;
    bindParameters();
    checkOdbc(SQLExecute(handle()), SQL_HANDLE_STMT, handle(), source_,
              [this](int maxLength) { return tooLongColumn(maxLength); });
    resultsPending_ = true;
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(handle(), &count));
    if (count == 0) {
        SQLLEN rows = 0;
        check(SQLRowCount(handle(), &rows));
        rowsAffected_ = qMax<SQLLEN>(rows, 0);
    }
    openResult();
}

// The server names no column of a value too long. It is the column of the one parameter longer
// than the limit, when the statement writes only parameters, each to a column it names.
QString OdbcStatement::tooLongColumn(int maxLength) const {
    const QStringList columns = writtenColumns(sql_);
    QString column;
    for (int i = 0; i < columns.size() && i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        // The server counts characters, not UTF-16 units: an emoji is one.
        if (columns[i].isEmpty() || p.type == ParamType::Blob || isNull(p.value) ||
            p.value.toString().toUcs4().size() <= maxLength)
            continue;
        if (!column.isEmpty())
            return {};
        column = columns[i];
    }
    return column;
}

// Moves to the first result with columns (a procedure may send counts before its rows), or
// reads to the end of the results when there is none.
void OdbcStatement::openResult() {
    for (;;) {
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(handle(), &count));
        if (count > 0) {
            describeColumns();
            return;
        }
        if (check(SQLMoreResults(handle())) == SQL_NO_DATA) {
            finishResults();
            return;
        }
    }
}

bool OdbcStatement::nextResult() {
    if (!resultsPending_)
        return false;
    hasRow_ = false;
    columns_.clear();
    for (;;) {
        if (check(SQLMoreResults(handle())) == SQL_NO_DATA) {
            collectOutputs();
            return false;
        }
        SQLSMALLINT count = 0;
        check(SQLNumResultCols(handle(), &count));
        if (count > 0) {
            describeColumns();
            return true;
        }
    }
}

void OdbcStatement::describeColumns() {
    // The buffers of an earlier result are gone; none of its columns may stay bound to them.
    check(SQLFreeStmt(handle(), SQL_UNBIND));
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(handle(), &count));
    columns_.resize(count);
    bool getDataFromHere = false;
    qsizetype rowBytes = 0;
    for (SQLSMALLINT c = 0; c < count; ++c) {
        Column& column = columns_[c];
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeColW(handle(), SQLUSMALLINT(c + 1), name, SQLSMALLINT(std::size(name)),
                              &nameLength, &dataType, &size, &digits, &nullable));
        column.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                         qMin<qsizetype>(nameLength, std::size(name) - 1));
        bool isLong = false;
        switch (dataType) {
        case SQL_BIT:
            column.kind = Kind::Boolean;
            column.width = 1;
            break;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            column.kind = Kind::Integer;
            column.width = sizeof(qint64);
            break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            column.kind = Kind::Double;
            column.width = sizeof(double);
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            column.kind = Kind::Binary;
            isLong = true;
            break;
        default:
            // Texts, exact decimals (read as their digits), dates and times. A character of
            // the server may take two UTF-16 units; the rest is room for sign, point and NUL.
            column.kind = Kind::Text;
            isLong = dataType == SQL_LONGVARCHAR || dataType == SQL_WLONGVARCHAR || size == 0 ||
                     size > kMaxBoundChars;
            column.width = SQLLEN(size * 2 + 4) * 2;
            // Money columns (numeric(12,2), SQL Server's money) carry at most four places and
            // fit the range of a Currency.
            if ((dataType == SQL_NUMERIC || dataType == SQL_DECIMAL) && size > 0 && digits >= 0 &&
                digits <= Currency::kPlaces && SQLLEN(size) - digits <= 15)
                column.kind = Kind::Money;
            break;
        }
        // A driver need only serve SQLGetData for the columns after the last bound one.
        getDataFromHere = getDataFromHere || isLong;
        column.readByGetData = getDataFromHere;
        if (column.kind == Kind::Text && !column.readByGetData && connection_->textsAsUtf8) {
            // UTF-8 takes at most four bytes for a character the driver counts.
            column.utf8 = true;
            column.width = SQLLEN(size * 4 + 4);
        }
        if (!column.readByGetData)
            rowBytes += column.width + qsizetype(sizeof(SQLLEN));
    }
    const SQLULEN blockRows =
        getDataFromHere ? 1 : qBound<SQLULEN>(1, SQLULEN(kBlockBytes / qMax<qsizetype>(rowBytes, 1)), kMaxBlockRows);
    check(SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(blockRows), 0));
    for (SQLSMALLINT c = 0; c < count; ++c) {
        Column& column = columns_[c];
        if (column.readByGetData) {
            column.indicators.assign(1, SQL_NULL_DATA);
            continue;
        }
        column.buffer.resize(column.width * qsizetype(blockRows));
        column.indicators.assign(blockRows, SQL_NULL_DATA);
        const SQLSMALLINT cType = column.kind == Kind::Boolean   ? SQL_C_BIT
                                  : column.kind == Kind::Integer ? SQL_C_SBIGINT
                                  : column.kind == Kind::Double  ? SQL_C_DOUBLE
                                  : column.utf8                  ? SQL_C_CHAR
                                                                 : SQL_C_WCHAR;
        check(SQLBindCol(handle(), SQLUSMALLINT(c + 1), cType, column.buffer.data(), column.width,
                         column.indicators.data()));
    }
}

bool OdbcStatement::fetch() {
    if (!resultsPending_ || columns_.isEmpty()) {
        hasRow_ = false;
        return false;
    }
    if (hasRow_ && rowInBlock_ + 1 < rowsFetched_) {
        ++rowInBlock_;
        return true;
    }
    hasRow_ = false;
    const SQLRETURN rc = check(SQLFetch(handle()));
    if (rc == SQL_NO_DATA || rowsFetched_ == 0) {
        finishResults();
        return false;
    }
    rowInBlock_ = 0;
    if (rc == SQL_SUCCESS_WITH_INFO)
        checkTruncation();
    readGetDataColumns();
    hasRow_ = true;
    return true;
}

// A bound buffer is sized from the width the driver reported; a longer value would come back
// cut, and a cut value must not pass for the real one.
void OdbcStatement::checkTruncation() const {
    for (const Column& column : columns_) {
        if (column.readByGetData || (column.kind != Kind::Text && column.kind != Kind::Money))
            continue;
        for (SQLULEN row = 0; row < rowsFetched_; ++row) {
            const SQLLEN length = column.indicators[row];
            if (length == SQL_NO_TOTAL || length > column.width - (column.utf8 ? 1 : 2))
                throw Error::layer(status::kFail,
                                   QStringLiteral("A value of column '%1' is longer than the driver "
                                                  "reported.").arg(column.name),
                                   source_);
        }
    }
}

void OdbcStatement::readGetDataColumns() {
    for (int c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        if (!column.readByGetData)
            continue;
        SQLLEN& indicator = column.indicators[0];
        if (column.kind == Kind::Boolean || column.kind == Kind::Integer || column.kind == Kind::Double) {
            column.buffer.resize(column.width);
            const SQLSMALLINT cType = column.kind == Kind::Boolean   ? SQL_C_BIT
                                      : column.kind == Kind::Integer ? SQL_C_SBIGINT
                                                                     : SQL_C_DOUBLE;
            check(SQLGetData(handle(), SQLUSMALLINT(c + 1), cType, column.buffer.data(), column.width,
                             &indicator));
            continue;
        }
        // Read in pieces until the driver has given the whole value. A text piece ends in a
        // NUL that the next piece overwrites.
        const bool text = column.kind == Kind::Text || column.kind == Kind::Money;
        const SQLSMALLINT cType = text ? SQL_C_WCHAR : SQL_C_BINARY;
        const qsizetype terminator = text ? 2 : 0;
        if (column.buffer.size() < 1024)
            column.buffer.resize(1024);
        qsizetype used = 0;
        for (;;) {
            SQLLEN length = 0;
            const SQLRETURN rc = check(SQLGetData(handle(), SQLUSMALLINT(c + 1), cType,
                                                  column.buffer.data() + used,
                                                  SQLLEN(column.buffer.size() - used), &length));
            if (length == SQL_NULL_DATA) {
                indicator = SQL_NULL_DATA;
                break;
            }
            if (rc == SQL_NO_DATA) {
                indicator = SQLLEN(used);
                break;
            }
            const qsizetype room = column.buffer.size() - used - terminator;
            if (rc == SQL_SUCCESS || (length != SQL_NO_TOTAL && length <= room)) {
                indicator = SQLLEN(used + length);
                break;
            }
            used += room;
            const qsizetype rest = length == SQL_NO_TOTAL ? column.buffer.size() : length - room;
            column.buffer.resize(used + rest + terminator);
        }
    }
}

void OdbcStatement::finishResults() {
    if (!resultsPending_)
        return;
    while (check(SQLMoreResults(handle())) != SQL_NO_DATA) {
    }
    collectOutputs();
}

// Every result has been read: the driver has written the output and return values.
void OdbcStatement::collectOutputs() {
    resultsPending_ = false;
    hasRow_ = false;
    for (Parameter& parameter : parameters_) {
        if (parameter.direction != ParamDirection::Input)
            parameter.value = outputValue(parameter);
    }
}

Value OdbcStatement::outputValue(const Parameter& p) const {
    if (p.indicator == SQL_NULL_DATA)
        return nullValue();
    const char* data = p.buffer.constData();
    switch (p.type) {
    case ParamType::Integer:
        return scalarAt<qint64>(data);
    case ParamType::Boolean:
        return scalarAt<unsigned char>(data) != 0;
    case ParamType::Double:
        return scalarAt<double>(data);
    case ParamType::Blob:
        return QByteArray(data, qMin<qsizetype>(p.indicator, p.buffer.size()));
    case ParamType::Decimal:
    case ParamType::Text:
    case ParamType::Unknown:
        break;
    }
    const qsizetype bytes = qMin<qsizetype>(p.indicator, p.buffer.size() - 2);
    return QStringView(reinterpret_cast<const char16_t*>(data), bytes / 2).toString();
}

QString OdbcStatement::columnName(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].name : QString();
}

Value OdbcStatement::value(int column) const {
    if (!hasRow_ || column < 0 || column >= columns_.size())
        return nullValue();
    const Column& c = columns_[column];
    const SQLULEN row = c.readByGetData ? 0 : rowInBlock_;
    const SQLLEN length = c.indicators[row];
    if (length == SQL_NULL_DATA)
        return nullValue();
    const char* data = c.buffer.constData() + (c.readByGetData ? 0 : qsizetype(row) * c.width);
    switch (c.kind) {
    case Kind::Boolean:
        return scalarAt<unsigned char>(data) != 0;
    case Kind::Integer:
        return scalarAt<qint64>(data);
    case Kind::Double:
        return scalarAt<double>(data);
    case Kind::Binary:
        return QByteArray(data, length);
    case Kind::Text:
    case Kind::Money:
        break;
    }
    if (c.utf8)
        return textFromUtf8(QByteArrayView(data, length));
    const QStringView text(reinterpret_cast<const char16_t*>(data), length / 2);
    if (c.kind == Kind::Money) {
        // A value beyond the range of a Currency (only a numeric(19,4) can hold one) stays text.
        if (const std::optional<Currency> amount = Currency::parse(text))
            return QVariant::fromValue(*amount);
    }
    return text.toString();
}

bool OdbcStatement::textBytes(std::span<const int> columns, std::string_view* bytes) const {
    if (!hasRow_)
        return false;
    for (const int column : columns) {
        if (column < 0 || column >= columns_.size())
            return false;
        const Column& c = columns_[column];
        const SQLLEN length = c.utf8 ? c.indicators[rowInBlock_] : SQL_NULL_DATA;
        if (length == SQL_NULL_DATA)
            return false;
        *bytes++ = std::string_view(c.buffer.constData() + qsizetype(rowInBlock_) * c.width,
                                    static_cast<std::size_t>(length));
    }
    return true;
}

Value OdbcStatement::parameterValue(int index) const {
    return index >= 0 && index < parameters_.size() ? parameters_[index].value : nullValue();
}

}  // namespace pubs::sql
