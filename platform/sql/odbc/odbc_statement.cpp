#include "platform/sql/odbc/odbc_statement.h"

#include "platform/sql/currency.h"
#include "platform/sql/odbc/odbc_error.h"
#include "platform/sql/odbc/postgres_statements.h"

#include <sqlext.h>

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <optional>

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

// A value as the driver takes it for one marker.
struct Encoded {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    QByteArray bytes;
};

// Integers go as SQL_BIGINT: psqlODBC writes them as an untyped literal, so the server takes
// the type from the context and accepts 1 or 0 for a boolean column (see psqlOdbcOptions()).
// `index` names the marker in an error.
Encoded encode(int index, const Value& value, ParamType type, bool null, bool output,
               const QString& source) {
    Encoded e;
    switch (type) {
        case ParamType::Integer:
            e.cType = SQL_C_SBIGINT;
            e.sqlType = SQL_BIGINT;
            e.bytes = scalarBytes<qint64>(null ? 0 : value.toLongLong());
            break;
        case ParamType::Boolean:
            e.cType = SQL_C_BIT;
            e.sqlType = SQL_BIT;
            e.bytes = scalarBytes<unsigned char>(!null && value.toBool() ? 1 : 0);
            break;
        case ParamType::Double:
            e.cType = SQL_C_DOUBLE;
            e.sqlType = SQL_DOUBLE;
            e.bytes = scalarBytes<double>(null ? 0.0 : value.toDouble());
            break;
        case ParamType::Blob:
            e.cType = SQL_C_BINARY;
            e.bytes = null ? QByteArray() : value.toByteArray();
            e.size = SQLULEN(qMax<qsizetype>(1, output ? kOutputChars : e.bytes.size()));
            e.sqlType = e.size > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            break;
        case ParamType::Decimal: {
            // An exact decimal travels as its text, never through a double.
            const int id = value.metaType().id();
            if (!null && (id == QMetaType::Double || id == QMetaType::Float))
                throw Error::layer(
                    status::kBadArgument,
                    QStringLiteral("Parameter %1 is an exact decimal and cannot take "
                                   "the binary fraction %2.")
                        .arg(index + 1)
                        .arg(value.toString()),
                    source);
            const QString text = null ? QString() : value.toString().trimmed();
            e.bytes = utf16Bytes(text);
            e.sqlType = output ? SQL_WVARCHAR : SQL_NUMERIC;
            const qsizetype point = text.indexOf(u'.');
            const qsizetype intDigits = (point < 0 ? text.size() : point) -
                                        (text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0);
            e.digits = SQLSMALLINT(point < 0 ? 0 : text.size() - point - 1);
            e.size =
                output ? SQLULEN(kOutputChars) : SQLULEN(qMax<qsizetype>(1, intDigits + e.digits));
            break;
        }
        case ParamType::Text:
        case ParamType::Unknown:
            e.bytes = null ? QByteArray() : utf16Bytes(value.toString());
            e.size = SQLULEN(qMax<qsizetype>(1, output ? kOutputChars : e.bytes.size() / 2));
            e.sqlType = e.size > kLongText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            break;
    }
    return e;
}

// The type a marker takes for one set of values: a NULL without a type of its own fits any.
std::optional<ParamType> markerType(const BoundValue& bound) {
    if (isNull(bound.value) && bound.type == ParamType::Unknown)
        return std::nullopt;
    return resolvedType(bound.value, bound.type);
}

using MarkerTypes = std::vector<std::optional<ParamType>>;

// `types` with those of `set` added, when its values fit them; none when one does not.
std::optional<MarkerTypes> joinedTypes(MarkerTypes types, const QList<BoundValue>& set) {
    for (std::size_t m = 0; m < types.size(); ++m) {
        const std::optional<ParamType> type = markerType(set[qsizetype(m)]);
        if (!type)
            continue;
        if (types[m] && *types[m] != *type)
            return std::nullopt;
        types[m] = type;
    }
    return types;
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
    const bool reset =
        !arraysBound_ && SQL_SUCCEEDED(SQLFreeStmt(handle(), SQL_CLOSE)) &&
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
        Encoded e = encode(i, p.value, p.type, null, output, source_);
        p.buffer = std::move(e.bytes);
        const qsizetype inputBytes = p.buffer.size();
        // Bytes the driver may write for an output.
        const qsizetype capacity = p.type == ParamType::Blob ? kOutputChars
                                   : p.type == ParamType::Decimal || p.type == ParamType::Text ||
                                           p.type == ParamType::Unknown
                                       ? (kOutputChars + 1) * 2
                                       : 0;
        if (output && capacity > p.buffer.size())
            p.buffer.resize(capacity);
        p.indicator = null ? SQL_NULL_DATA : SQLLEN(inputBytes);
        const SQLSMALLINT ioType = p.direction == ParamDirection::Input         ? SQL_PARAM_INPUT
                                   : p.direction == ParamDirection::InputOutput ? SQL_PARAM_INPUT_OUTPUT
                                                                                : SQL_PARAM_OUTPUT;
        if (!input)
            p.value = nullValue();
        check(SQLBindParameter(handle(), SQLUSMALLINT(i + 1), ioType, e.cType, e.sqlType, e.size,
                               e.digits, p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator));
    }
}

// Forgets the previous result.
void OdbcStatement::startResults() {
    check(SQLFreeStmt(handle(), SQL_CLOSE));
    hasRow_ = resultsPending_ = false;
    columns_.clear();
    rowsAffected_ = 0;
}

void OdbcStatement::execute() {
    startResults();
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

void executeDirect(const OdbcConnection& connection, const QString& sql, const QString& source) {
    const OdbcHandle statement(SQL_HANDLE_STMT, connection.connection.get());
    SQLRETURN rc = SQLExecDirectW(
        statement.get(), const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(sql.utf16())),
        SQLINTEGER(sql.size()));
    do {
        if (rc != SQL_NO_DATA)  // no data: a statement that changed no row
            checkOdbc(rc, SQL_HANDLE_STMT, statement.get(), source);
    } while ((rc = SQLMoreResults(statement.get())) != SQL_NO_DATA);
}

std::vector<qint64> OdbcStatement::executeEach(std::span<const QList<BoundValue>> sets) {
    // The driver converts every value from its text object into its buffers.
    const auto byBytes = [](const QList<BoundValue>& set) {
        return std::any_of(set.begin(), set.end(), [](const BoundValue& b) { return b.utf8.has_value(); });
    };
    if (std::any_of(sets.begin(), sets.end(), byBytes)) {
        std::vector<QList<BoundValue>> values(sets.begin(), sets.end());
        for (QList<BoundValue>& set : values)
            for (BoundValue& bound : set) bound = {bound.asValue(), bound.utf8 ? ParamType::Text : bound.type, {}};
        return executeEach(values);
    }
    const bool inputsOnly = std::all_of(
        parameters_.begin(), parameters_.end(),
        [](const Parameter& p) { return !p.bound || p.direction == ParamDirection::Input; });
    if (!connection_->rowCountsPerSet || sets.size() < 2 || parameters_.isEmpty() || !inputsOnly)
        return Statement::executeEach(sets);
    startResults();
    const std::optional<QString> numbered =
        connection_->preparesArrays ? numberedMarkers(sql_) : std::nullopt;
    std::vector<qint64> rows = numbered ? executePrepared(sets, *numbered) : executeArrays(sets);
    for (const qint64 changed : rows) rowsAffected_ += changed;
    return rows;
}

// The statement is prepared on the server under the connection's one name for it, and the
// array runs EXECUTE of it: the server parses and plans it once, not once a set. The name is
// given up afterwards; when that fails (an aborted transaction), the next array gives it up
// first.
std::vector<qint64> OdbcStatement::executePrepared(std::span<const QList<BoundValue>> sets,
                                                   const QString& numbered) {
    static const QString kName = QStringLiteral("pubs_each_set");
    if (connection_->arrayStatementPrepared) {
        executeDirect(*connection_, QStringLiteral("DEALLOCATE ") + kName, source_);
        connection_->arrayStatementPrepared = false;
    }
    executeDirect(*connection_, QStringLiteral("PREPARE %1 AS %2").arg(kName, numbered), source_);
    connection_->arrayStatementPrepared = true;
    const auto giveUp = qScopeGuard([this] {
        try {
            executeDirect(*connection_, QStringLiteral("DEALLOCATE ") + kName, source_);
            connection_->arrayStatementPrepared = false;
        } catch (const Error&) {
            // the next array gives the name up first; the failure of the array is the one to report
        }
    });
    OdbcStatement execute(
        connection_,
        QStringLiteral("EXECUTE %1(%2)")
            .arg(kName,
                 QStringList(parameters_.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
        source_);
    return execute.executeArrays(sets);
}

std::vector<qint64> OdbcStatement::executeArrays(std::span<const QList<BoundValue>> sets) {
    std::vector<qint64> rows;
    rows.reserve(sets.size());
    // Sets in a row whose markers take the same types travel in one array, of at most so
    // many sets that its buffers stay small beside what the driver sends at a time.
    constexpr std::size_t kMostSets = 1000;
    for (std::size_t from = 0; from < sets.size();) {
        MarkerTypes types(std::size_t(parameters_.size()));
        std::size_t to = from;
        for (; to < sets.size() && to - from < kMostSets; ++to) {
            if (sets[to].size() != parameters_.size())
                throw Error::layer(status::kBadArgument,
                                   QStringLiteral("Parameter %1 has no value.")
                                       .arg(qMin(sets[to].size(), parameters_.size()) + 1),
                                   source_);
            std::optional<MarkerTypes> joined = joinedTypes(types, sets[to]);
            if (!joined)
                break;
            types = std::move(*joined);
        }
        std::vector<ParamType> resolved;
        for (const std::optional<ParamType>& type : types)
            resolved.push_back(type.value_or(ParamType::Text));
        executeArray(sets.subspan(from, to - from), resolved, rows);
        from = to;
    }
    return rows;
}

// One array of parameters, bound column by column; the driver sends the sets together and
// counts each one's rows as a result of its own.
void OdbcStatement::executeArray(std::span<const QList<BoundValue>> sets,
                                 const std::vector<ParamType>& types, std::vector<qint64>& rows) {
    struct Array {
        QByteArray values;
        std::vector<SQLLEN> indicators;
    };
    const SQLULEN count = SQLULEN(sets.size());
    std::vector<Array> arrays(types.size());
    check(SQLFreeStmt(handle(), SQL_RESET_PARAMS));
    for (std::size_t m = 0; m < types.size(); ++m) {
        std::vector<Encoded> encoded;
        encoded.reserve(sets.size());
        // One width for all: the longest value's, and for a decimal the most digits before and
        // after the point.
        qsizetype width = 1;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        for (const QList<BoundValue>& set : sets) {
            const Value& value = set[qsizetype(m)].value;
            const Encoded& e = encoded.emplace_back(
                encode(int(m), value, types[m], isNull(value), false, source_));
            width = qMax(width, e.bytes.size());
            digits = qMax(digits, e.digits);
            size = qMax<SQLULEN>(size, e.size - SQLULEN(e.digits));
        }
        // Its kind of column too: a long one where any value is long.
        const Encoded& longest =
            *std::max_element(encoded.begin(), encoded.end(),
                              [](const Encoded& a, const Encoded& b) { return a.size < b.size; });
        Array& array = arrays[m];
        array.values = QByteArray(width * qsizetype(count), '\0');
        array.indicators.resize(count);
        for (SQLULEN i = 0; i < count; ++i) {
            const bool null = isNull(sets[i][qsizetype(m)].value);
            const QByteArray& bytes = encoded[i].bytes;
            std::memcpy(array.values.data() + qsizetype(i) * width, bytes.constData(),
                        std::size_t(bytes.size()));
            array.indicators[i] = null ? SQL_NULL_DATA : SQLLEN(bytes.size());
        }
        check(SQLBindParameter(handle(), SQLUSMALLINT(m + 1), SQL_PARAM_INPUT, longest.cType,
                               longest.sqlType, size + SQLULEN(digits), digits, array.values.data(),
                               SQLLEN(width), array.indicators.data()));
    }
    arraysBound_ = true;
    // The handle goes back to one set at a time, or is not kept for another statement.
    const auto oneSetAgain = qScopeGuard([this] {
        arraysBound_ = !(SQL_SUCCEEDED(SQLSetStmtAttr(handle(), SQL_ATTR_PARAMSET_SIZE,
                                                      reinterpret_cast<SQLPOINTER>(1), 0)) &&
                         SQL_SUCCEEDED(SQLFreeStmt(handle(), SQL_RESET_PARAMS)));
    });
    check(SQLSetStmtAttr(handle(), SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0));
    check(SQLExecute(handle()));
    for (SQLULEN i = 0; i < count; ++i) {
        if (i > 0 && check(SQLMoreResults(handle())) == SQL_NO_DATA)
            throw Error::layer(
                status::kFail,
                QStringLiteral("The ODBC driver did not count the rows of each set of values."),
                source_);
        SQLLEN changed = 0;
        check(SQLRowCount(handle(), &changed));
        rows.push_back(qMax<SQLLEN>(changed, 0));
    }
    while (check(SQLMoreResults(handle())) != SQL_NO_DATA) {
    }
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
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(handle(), &count));
    columns_.resize(count);
    bool getDataFromHere = false;
    for (SQLSMALLINT c = 0; c < count; ++c) {
        Column& column = columns_[c];
        column.onDemand = false;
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
    }
    fetchedFromResult_ = false;
    bindColumns();
}

SQLSMALLINT OdbcStatement::cType(const Column& column) {
    switch (column.kind) {
        case Kind::Boolean:
            return SQL_C_BIT;
        case Kind::Integer:
            return SQL_C_SBIGINT;
        case Kind::Double:
            return SQL_C_DOUBLE;
        case Kind::Binary:
            return SQL_C_BINARY;
        case Kind::Text:
        case Kind::Money:
            break;
    }
    return column.utf8 ? SQL_C_CHAR : SQL_C_WCHAR;
}

// Binds the columns that every row brings to buffers for a block of rows, as many rows as fit
// in kBlockBytes. A result with a column that SQLGetData reads after each fetch comes a row at
// a time, since a driver need only serve SQLGetData on the row it fetched last.
void OdbcStatement::bindColumns() {
    // The buffers of an earlier binding are gone; no column may stay bound to them.
    check(SQLFreeStmt(handle(), SQL_UNBIND));
    qsizetype rowBytes = 0;
    bool getDataAfterEachFetch = false;
    for (const Column& column : columns_) {
        getDataAfterEachFetch = getDataAfterEachFetch || column.readByGetData;
        if (!column.readByGetData && !column.onDemand)
            rowBytes += column.width + qsizetype(sizeof(SQLLEN));
    }
    blockRows_ = getDataAfterEachFetch
                     ? 1
                     : qBound<SQLULEN>(1, SQLULEN(kBlockBytes / qMax<qsizetype>(rowBytes, 1)),
                                       kMaxBlockRows);
    check(SQLSetStmtAttr(handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                         reinterpret_cast<SQLPOINTER>(blockRows_), 0));
    for (int c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        column.readInRow = 0;
        if (column.readByGetData || column.onDemand) {
            column.indicators.assign(1, SQL_NULL_DATA);
            continue;
        }
        column.buffer.resize(column.width * qsizetype(blockRows_));
        column.indicators.assign(blockRows_, SQL_NULL_DATA);
        check(SQLBindCol(handle(), SQLUSMALLINT(c + 1), cType(column), column.buffer.data(),
                         column.width, column.indicators.data()));
    }
}

void OdbcStatement::fetchWithEveryRow(std::span<const int> columns) {
    if (!connection_->getDataOnAnyRow || fetchedFromResult_ || columns_.isEmpty())
        return;
    for (int c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        column.onDemand =
            !column.readByGetData && std::find(columns.begin(), columns.end(), c) == columns.end();
    }
    bindColumns();
}

bool OdbcStatement::fetch() {
    if (!resultsPending_ || columns_.isEmpty()) {
        hasRow_ = false;
        return false;
    }
    fetchedFromResult_ = true;
    if (hasRow_ && rowInBlock_ + 1 < rowsFetched_) {
        ++rowInBlock_;
        ++rowNumber_;
        return true;
    }
    hasRow_ = false;
    const SQLRETURN rc = check(SQLFetch(handle()));
    if (rc == SQL_NO_DATA || rowsFetched_ == 0) {
        finishResults();
        return false;
    }
    rowInBlock_ = 0;
    ++rowNumber_;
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
        if (column.readByGetData || column.onDemand ||
            (column.kind != Kind::Text && column.kind != Kind::Money))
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

// The current row's value of `column` into the start of its buffer, whatever its length.
void OdbcStatement::readWithGetData(const Column& column, int index) const {
    SQLLEN& indicator = column.indicators[0];
    const SQLSMALLINT type = cType(column);
    if (column.kind == Kind::Boolean || column.kind == Kind::Integer ||
        column.kind == Kind::Double) {
        column.buffer.resize(column.width);
        check(SQLGetData(handle(), SQLUSMALLINT(index + 1), type, column.buffer.data(),
                         column.width, &indicator));
        return;
    }
    // Read in pieces until the driver has given the whole value. A text piece ends in a NUL
    // that the next piece overwrites.
    const qsizetype terminator = column.kind == Kind::Binary ? 0 : column.utf8 ? 1 : 2;
    if (column.buffer.size() < 1024)
        column.buffer.resize(1024);
    qsizetype used = 0;
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc =
            check(SQLGetData(handle(), SQLUSMALLINT(index + 1), type, column.buffer.data() + used,
                             SQLLEN(column.buffer.size() - used), &length));
        if (length == SQL_NULL_DATA) {
            indicator = SQL_NULL_DATA;
            return;
        }
        if (rc == SQL_NO_DATA) {
            indicator = SQLLEN(used);
            return;
        }
        const qsizetype room = column.buffer.size() - used - terminator;
        if (rc == SQL_SUCCESS || (length != SQL_NO_TOTAL && length <= room)) {
            indicator = SQLLEN(used + length);
            return;
        }
        used += room;
        const qsizetype rest = length == SQL_NO_TOTAL ? column.buffer.size() : length - room;
        column.buffer.resize(used + rest + terminator);
    }
}

void OdbcStatement::readGetDataColumns() {
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].readByGetData)
            readWithGetData(columns_[c], c);
}

// A column left out of every row is read from the current one the first time it is asked for;
// a driver gives a value to SQLGetData only once.
void OdbcStatement::readOnDemand(int index) const {
    const Column& column = columns_[index];
    if (column.readInRow == rowNumber_)
        return;
    if (blockRows_ > 1 && positionedRow_ != rowNumber_) {
        check(
            SQLSetPos(handle(), SQLSETPOSIROW(rowInBlock_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE));
        positionedRow_ = rowNumber_;
    }
    readWithGetData(column, index);
    column.readInRow = rowNumber_;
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
    if (c.onDemand)
        readOnDemand(column);
    const SQLULEN row = c.readByGetData || c.onDemand ? 0 : rowInBlock_;
    const SQLLEN length = c.indicators[row];
    if (length == SQL_NULL_DATA)
        return nullValue();
    const char* data = c.buffer.constData() + qsizetype(row) * c.width;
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
        if (!c.utf8)
            return false;
        if (c.onDemand)
            readOnDemand(column);
        const SQLULEN row = c.onDemand ? 0 : rowInBlock_;
        const SQLLEN length = c.indicators[row];
        if (length == SQL_NULL_DATA)
            return false;
        *bytes++ = std::string_view(c.buffer.constData() + qsizetype(row) * c.width,
                                    static_cast<std::size_t>(length));
    }
    return true;
}

Value OdbcStatement::parameterValue(int index) const {
    return index >= 0 && index < parameters_.size() ? parameters_[index].value : nullValue();
}

}  // namespace pubs::sql
