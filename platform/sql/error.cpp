/*
 * Builds the errors of the data layer and the sentences that explain a refused write. An Error
 * takes its records in the constructor and joins their descriptions there into the bytes that
 * what() hands out. A lost connection is known by its SQLSTATE alone, which connectionLostRecord()
 * writes and isConnectionLost() looks for, so the two must stay in step. The functions in refusal
 * only return text, and describe() joins such a sentence to the engine's own words.
 */
#include "platform/sql/error.h"

namespace pubs::sql {

Error::Error(QList<ErrorRecord> records, Origin origin)
    : records_(std::move(records)), origin_(origin) {
    // first() reads the front of the list, which must therefore never be empty.
    if (records_.isEmpty())
        records_.append({status::kFail, QStringLiteral("Unspecified error"), {}, {}, 0});
    // Kept as a member because what() returns a pointer into it. It is made after the empty list
    // is dealt with, so that it holds the substitute text too.
    what_ = text().toUtf8();
}

// Carries no SQLSTATE and the origin Layer, so isConnectionLost() is false for it.
Error Error::layer(qint32 number, const QString& description, const QString& source) {
    return Error({{number, description, source, {}, 0}}, Origin::Layer);
}

QString Error::text() const {
    QStringList lines;
    for (const auto& record : records_)
        lines.append(record.description);
    // Two records "a" and "b" give "a\nb"; an empty description leaves a blank line.
    return lines.join(u'\n');
}

namespace {

// The ODBC state for a failed communication link.
const QString kConnectionLostState = QStringLiteral("08S01");

}  // namespace

ErrorRecord connectionLostRecord(const QString& source) {
    // What to do about it is the object model's to say: a connection held open for long
    // connects anew at its next call and says so in place of this (see
    // contracts/detail/reconnecting_driver.h); one used once is simply gone.
    return {status::kFail, QStringLiteral("The connection to the server was lost."), source,
            kConnectionLostState, 0};
}

bool isConnectionLost(const Error& error) {
    // Only the first record counts, so a driver has to put the lost-connection record ahead of the
    // engine's messages. The number cannot decide it, since kFail is shared with other failures.
    return error.origin() == Error::Origin::Provider && error.first().sqlState == kConnectionLostState;
}

namespace refusal {

namespace {

// "au_id", "au_id and title_id", "a, b and c".
QString listed(const QStringList& columns) {
    // value(0) gives an empty text for an empty list, where front() would be invalid.
    if (columns.size() < 2)
        return columns.value(0);
    // For a, b and c, the first two are joined to "a, b" and " and c" follows; with two columns
    // the join adds no comma.
    return columns.mid(0, columns.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           columns.back();
}

}  // namespace

QString tooLong(const QString& column, int maxLength) {
    // Tested before the column, so a known column is not named when its limit is unknown.
    if (maxLength <= 0)
        return QStringLiteral("A value is too long for its column.");
    if (column.isEmpty())
        return QStringLiteral("A value is too long: it may have at most %1 characters.")
            .arg(maxLength);
    return QStringLiteral("The value for %1 is too long: it may have at most %2 characters.")
        .arg(column)
        .arg(maxLength);
}

// Limits 4 and 4 give "exactly 4", 2 and 4 give "2 to 4". There is no wording for an empty column,
// so the caller must have its name.
QString wrongLength(const QString& column, int minLength, int maxLength) {
    if (minLength == maxLength)
        return QStringLiteral("The value for %1 must have exactly %2 characters.")
            .arg(column)
            .arg(maxLength);
    return QStringLiteral("The value for %1 must have %2 to %3 characters.")
        .arg(column)
        .arg(minLength)
        .arg(maxLength);
}

QString missingValue(const QString& table, const QString& column) {
    // Without the column the table is left out as well, even when it is known.
    if (column.isEmpty())
        return QStringLiteral("A required value is missing.");
    if (table.isEmpty())
        return QStringLiteral("%1 must have a value.").arg(column);
    return QStringLiteral("%1 must have a value: every row of %2 needs one.").arg(column, table);
}

QString duplicate(const QString& table, const QStringList& columns) {
    // Without columns the sentence reads "A row with this key already exists".
    const QString key = columns.isEmpty() ? QStringLiteral("key") : listed(columns);
    if (table.isEmpty())
        return QStringLiteral("A row with this %1 already exists.").arg(key);
    return QStringLiteral("A row with this %1 already exists in %2.").arg(key, table);
}

QString missingReference(const QStringList& columns, const QString& referencedTable) {
    // Both names are needed; one alone gives the general sentence.
    if (columns.isEmpty() || referencedTable.isEmpty())
        return QStringLiteral("The change names a row that does not exist.");
    return QStringLiteral("There is no row in %1 with this %2.")
        .arg(referencedTable, listed(columns));
}

// Both tables must be given; only the columns may be empty. The sentence names them in the
// opposite order to the parameters: publishers, titles and pub_id give "Rows of titles still refer
// to this row of publishers by its pub_id".
QString stillReferenced(const QString& table, const QString& referencingTable,
                        const QStringList& columns) {
    if (columns.isEmpty())
        return QStringLiteral(
                   "Rows of %1 still refer to this row of %2; change or delete them first.")
            .arg(referencingTable, table);
    return QStringLiteral(
               "Rows of %1 still refer to this row of %2 by its %3; change or delete them first.")
        .arg(referencingTable, table, listed(columns));
}

// Covers both directions of a foreign key, for a refusal that does not tell which side failed.
QString brokenReference() {
    return QStringLiteral(
        "The change names a row that does not exist, or removes or renumbers a row "
        "that other rows still refer to.");
}

QString outOfRange(const QString& column) {
    if (column.isEmpty())
        return QStringLiteral("A number is outside the range its column can hold.");
    return QStringLiteral("The value for %1 is outside the range its column can hold.").arg(column);
}

QString brokenRule(const QString& table, const QString& column) {
    // A column without its table is not named either.
    if (table.isEmpty())
        return QStringLiteral("A value is not allowed: it breaks a rule of the database.");
    if (column.isEmpty())
        return QStringLiteral("A value is not allowed: it breaks a rule of %1.").arg(table);
    return QStringLiteral("The value for %1 is not allowed: it breaks a rule of %2.").arg(column, table);
}

QString describe(const QString& sentence, const QString& engineText) {
    // Joined with + rather than arg(), so a "%1" in the engine's text stays as it is.
    return sentence + QStringLiteral(" (") + engineText + u')';
}

}  // namespace refusal

}  // namespace pubs::sql
