#include "platform/sql/odbc/odbc_error.h"

#include <QRegularExpression>

#include <sqlext.h>

#include <algorithm>
#include <vector>

namespace pubs::sql {

qint32 odbcStatus(const QString& sqlState, const QString& message) {
    if (sqlState.startsWith(QLatin1String("28")) ||
        message.contains(QLatin1String("authentication failed"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("login failed"), Qt::CaseInsensitive))
        return status::kLoginFailed;
    if (sqlState.startsWith(QLatin1String("23")))
        return status::kIntegrityViolation;
    if (sqlState == QLatin1String("22001"))
        return status::kTooLong;
    // Connection failures (a PostgreSQL server that ended the session reports 57P0x), a
    // missing driver (IM), time-outs and the driver manager's warnings that come with a
    // failed call (01000 "Can't open lib").
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P")) ||
        sqlState.startsWith(QLatin1String("IM")) ||
        sqlState.startsWith(QLatin1String("HYT")) || sqlState.startsWith(QLatin1String("01")))
        return status::kFail;
    return status::kErrorsInCommand;
}

namespace {

QString captured(const QRegularExpression& pattern, const QString& message, int group = 1) {
    return pattern.match(message).captured(group);
}

// "Key (au_id, title_id)=(...)" in PostgreSQL's detail line: the key's columns.
QStringList keyColumns(const QString& message) {
    static const QRegularExpression key(QStringLiteral(R"re(Key \((.+?)\)=\()re"));
    const QString columns = captured(key, message);
    return columns.isEmpty() ? QStringList() : columns.split(QLatin1String(", "));
}

// The plain words for a write the server refused, by its SQLSTATE, with the names that
// PostgreSQL's message and detail give; empty for any other failure. A message in another
// language or from another server gives no names, and the sentence does without them.
QString refusalSentence(const QString& sqlState, const QString& message,
                        const TooLongColumn& tooLongColumn) {
    if (sqlState == QLatin1String("22001")) {
        // "value too long for type character varying(40)": the server names no column.
        static const QRegularExpression limit(
            QStringLiteral(R"re(too long for type [^(\n]*\((\d+)\))re"));
        const int maxLength = captured(limit, message).toInt();
        return refusal::tooLong(
            maxLength > 0 && tooLongColumn ? tooLongColumn(maxLength) : QString(), maxLength);
    }
    // "numeric field overflow", "integer out of range": the server names no column.
    if (sqlState == QLatin1String("22003"))
        return refusal::outOfRange({});
    static const QRegularExpression relation(QStringLiteral(R"re(relation "([^"]+)")re"));
    if (sqlState == QLatin1String("23502")) {
        static const QRegularExpression column(
            QStringLiteral(R"re(null value in column "([^"]+)")re"));
        return refusal::missingValue(captured(relation, message), captured(column, message));
    }
    if (sqlState == QLatin1String("23505"))
        return refusal::duplicate({}, keyColumns(message));
    if (sqlState == QLatin1String("23503")) {
        // Either a row names one that is missing, or a row that others name was removed.
        static const QRegularExpression missing(
            QStringLiteral(R"re(is not present in table "([^"]+)")re"));
        static const QRegularExpression removed(QStringLiteral(
            R"re(on table "([^"]+)" violates foreign key constraint "[^"]*" on table "([^"]+)")re"));
        if (const auto m = removed.match(message); m.hasMatch())
            return refusal::stillReferenced(m.captured(1), m.captured(2), keyColumns(message));
        return refusal::missingReference(keyColumns(message), captured(missing, message));
    }
    if (sqlState == QLatin1String("23514")) {
        // The server names the check, not its column; a check the schema leaves unnamed is
        // called table_column_check, after the first column it reads.
        static const QRegularExpression check(
            QStringLiteral(R"re(violates check constraint "([^"]+)_check")re"));
        const QString table = captured(relation, message);
        const QString name = captured(check, message);
        const QString prefix = table + u'_';
        const QString column = !table.isEmpty() && name.startsWith(prefix) && name.size() > prefix.size()
                                   ? name.mid(prefix.size())
                                   : QString();
        return refusal::brokenRule(table, column);
    }
    return {};
}

}  // namespace

QList<ErrorRecord> odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& source,
                                   const TooLongColumn& tooLongColumn) {
    QList<ErrorRecord> records;
    // psqlODBC splits a message longer than the first buffer it is given into several
    // records, so the buffer is large from the start and grows for a longer message.
    std::vector<SQLWCHAR> text(8192);
    for (SQLSMALLINT number = 1;; ++number) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, number, state, &native, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            // The buffer's size is an SQLSMALLINT: a message of its longest loses its last
            // character rather than the size turning negative.
            text.resize(std::min<size_t>(size_t(length) + 1, 32767));
            rc = SQLGetDiagRecW(handleType, handle, number, state, &native, text.data(),
                                SQLSMALLINT(text.size()), &length);
        }
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        const QString sqlState = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        const QString message =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()),
                               qMin<qsizetype>(length, qsizetype(text.size()) - 1))
                .trimmed();
        const QString sentence = refusalSentence(sqlState, message, tooLongColumn);
        records.append({odbcStatus(sqlState, message),
                        sentence.isEmpty() ? message : refusal::describe(sentence, message), source,
                        sqlState, native});
    }
    return records;
}

bool connectionLost(const ErrorRecord& record) {
    return record.sqlState.startsWith(QLatin1String("08")) || record.sqlState == QLatin1String("57P01") ||
           record.sqlState == QLatin1String("57P02") || record.sqlState == QLatin1String("57P03");
}

void throwOdbcError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const QString& source,
                    const TooLongColumn& tooLongColumn) {
    QList<ErrorRecord> records = rc == SQL_INVALID_HANDLE
                                     ? QList<ErrorRecord>()
                                     : odbcDiagnostics(handleType, handle, source, tooLongColumn);
    if (records.isEmpty())
        records.append({status::kFail,
                        QStringLiteral("The ODBC call failed without a message (return code %1).").arg(rc),
                        source, {}, 0});
    if (std::any_of(records.begin(), records.end(), connectionLost))
        records.prepend(connectionLostRecord(source));
    throw Error(std::move(records), Error::Origin::Provider);
}

}  // namespace pubs::sql
