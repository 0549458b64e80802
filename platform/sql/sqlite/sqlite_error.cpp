#include "platform/sql/sqlite/sqlite_error.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace pubs::sql {

namespace {

qint32 statusFor(int rc) {
    switch (rc & 0xff) {
    case SQLITE_TOOBIG:
        return status::kTooLong;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
        return status::kFail;
    default:
        return status::kErrorsInCommand;
    }
}

struct Refusal {
    qint32 number;
    QString sentence;
};

// "authors.au_id, authors.x" (after "NOT NULL constraint failed: " or "UNIQUE constraint
// failed: "): the table and the columns.
std::pair<QString, QStringList> namedColumns(const QString& message) {
    QString table;
    QStringList columns;
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    if (colon < 0)
        return {};
    for (const QString& item : message.mid(colon + 2).split(QLatin1String(", "))) {
        const qsizetype dot = item.lastIndexOf(u'.');
        table = item.left(qMax<qsizetype>(dot, 0));
        columns.append(item.mid(dot + 1));
    }
    return {table, columns};
}

// A CHECK the schema writes for a column length, by its text after "CHECK constraint failed: ":
// length(col) <= N, length(col) BETWEEN M AND N, length(col) = N; and a number's range,
// col BETWEEN M AND N, whose bounds are not shown (Balance keeps cents). Any other check is a
// rule whose text the engine's message shows.
Refusal checkRefusal(const QString& message) {
    static const QRegularExpression atMost(QStringLiteral(R"re(: length\((\w+)\) <= (\d+)$)re"));
    static const QRegularExpression between(
        QStringLiteral(R"re(: length\((\w+)\) BETWEEN (\d+) AND (\d+)$)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression exactly(QStringLiteral(R"re(: length\((\w+)\) = (\d+)$)re"));
    static const QRegularExpression range(QStringLiteral(R"re(\b(\w+) BETWEEN -?\d+ AND -?\d+$)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto m = atMost.match(message); m.hasMatch())
        return {status::kTooLong, refusal::tooLong(m.captured(1), m.captured(2).toInt())};
    // Too short or too long: the message does not say which.
    if (const auto m = between.match(message); m.hasMatch())
        return {status::kIntegrityViolation,
                refusal::wrongLength(m.captured(1), m.captured(2).toInt(), m.captured(3).toInt())};
    if (const auto m = exactly.match(message); m.hasMatch())
        return {status::kIntegrityViolation,
                refusal::wrongLength(m.captured(1), m.captured(2).toInt(), m.captured(2).toInt())};
    if (const auto m = range.match(message); m.hasMatch())
        return {status::kIntegrityViolation, refusal::outOfRange(m.captured(1))};
    return {status::kIntegrityViolation, refusal::brokenRule({})};
}

// What a refused write means in plain words, from the extended code and the engine's message.
Refusal refusalOf(int extended, const QString& message) {
    switch (extended) {
    case SQLITE_CONSTRAINT_NOTNULL: {
        const auto [table, columns] = namedColumns(message);
        return {status::kIntegrityViolation, refusal::missingValue(table, columns.value(0))};
    }
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        const auto [table, columns] = namedColumns(message);
        return {status::kIntegrityViolation, refusal::duplicate(table, columns)};
    }
    // The engine names neither the columns nor the tables of a broken reference.
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return {status::kIntegrityViolation, refusal::brokenReference()};
    case SQLITE_CONSTRAINT_CHECK:
        return checkRefusal(message);
    default:  // a trigger's or another refusal, with nothing plainer to say
        return {status::kIntegrityViolation, {}};
    }
}

// The engine's message, with what the user can do about it and the file it is about: a user
// may have several databases, and the message is all they see.
QString describe(sqlite3* db, int rc) {
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // " /path/pubs.db" when the file is known: "the database /path/pubs.db".
    const QString named = file && *file ? u' ' + QString::fromUtf8(file) : QString();
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message += QStringLiteral(" (another program holds the database%1; try again when it is done)").arg(named);
        break;
    case SQLITE_READONLY:
        message += QStringLiteral(" (the database file%1 or its folder is read-only)").arg(named);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        if (!named.isEmpty())
            message += QStringLiteral(" (the database file%1 is damaged)").arg(named);
        break;
    default:
        break;
    }
    return message;
}

}  // namespace

void throwSqliteError(sqlite3* db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = describe(db, rc);
    const Refusal refused = (rc & 0xff) == SQLITE_CONSTRAINT ? refusalOf(extended, message)
                                                             : Refusal{statusFor(rc), {}};
    const QString description =
        refused.sentence.isEmpty() ? message : refusal::describe(refused.sentence, message);
    throw Error({{refused.number, description, kSqliteSource, {}, extended}}, Error::Origin::Provider);
}

}  // namespace pubs::sql
