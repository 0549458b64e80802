#pragma once

#include "platform/sql/testing/test_database.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

// What the tests of the publisher windows share: the publishers as the server holds them, and
// what an error message looks like.
namespace pubs::publisher_browsers::publisher_rows {

inline const QString kSelectPublishers =
    QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers");
// Publishers of the sample data: one with a Null state, one that titles refer to, one that
// none refers to; and an id that none has.
inline const QString kNordlicht = QStringLiteral("9901");
inline const QString kHarbor = QStringLiteral("0736");
inline const QString kFiveRivers = QStringLiteral("1622");
inline const QString kNewId = QStringLiteral("9990");

// What a failed command shows in the error message: the number in decimal, CR LF, the
// description.
inline const QRegularExpression kErrorMessage(QStringLiteral("\\A-?\\d+\\r\\n\\S[^\\r]*\\z"));

// The pub_ids in the order the server returns the windows' statement.
inline QStringList publisherIds(const pubs::testing::TestDatabase& db) {
    QStringList ids;
    for (const QVariantList& row : db.query(kSelectPublishers))
        ids.append(row.first().toString());
    return ids;
}

// The row as the server holds it, each value as text ("<Null>" for Null); empty when gone.
inline QStringList publisherRow(const pubs::testing::TestDatabase& db, const QString& id) {
    const auto rows = db.query(kSelectPublishers + QStringLiteral(" WHERE pub_id = ?"), {id});
    QStringList texts;
    if (!rows.isEmpty())
        for (const QVariant& value : rows.first())
            texts.append(value.isValid() ? value.toString() : QStringLiteral("<Null>"));
    return texts;
}

// The row as the boxes show it, Null as an empty text.
inline QStringList shown(const pubs::testing::TestDatabase& db, const QString& id) {
    QStringList texts = publisherRow(db, id);
    texts.replaceInStrings(QStringLiteral("<Null>"), QString());
    return texts;
}

// On PostgreSQL Inkhall calls a function of the test database when the server has none of
// its own yet; the embedded engine has the procedure in its catalogue.
inline void provideStatesProcedure(const pubs::testing::TestDatabase& db) {
    if (db.engine() == pubs::testing::TestEngine::PostgreSQL)
        db.execute(QStringLiteral(
            "DO $$ BEGIN IF to_regproc('spstates') IS NULL THEN "
            "CREATE FUNCTION spStates() RETURNS TABLE (StateCode varchar) LANGUAGE sql AS "
            "'SELECT StateCode FROM States ORDER BY StateCode'; END IF; END $$"));
}

// Points the suite's settings at an embedded database file that is not there: nothing opens.
inline void configureMissingDatabase(const pubs::testing::TestDatabase& db) {
    sql::ConnectInfo missing = db.connectInfo();
    missing.provider = QStringLiteral("SQLite");
    missing.location = QDir(db.homePath()).filePath(QStringLiteral("missing.db"));
    pubs::testing::writeSuiteSettings(db.homePath(), missing);
}

}  // namespace pubs::publisher_browsers::publisher_rows
