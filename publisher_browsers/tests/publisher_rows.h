#pragma once

#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/testing/test_database.h"

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <functional>

// What the tests of the publisher windows share: the publishers as the server holds them, what
// an error message looks like, and the cases of the conflict view.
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

// The cases of the conflict view that both windows show alike, on Five Rivers, whose city the
// user changes to "Here" while another user does `theirs` to its row; then the save runs (by
// Save, or by a move to the next row) and each view shown takes the next answer: keep, keep
// after a third change (another user sets the city to "Third" while the view is up), take or
// cancel. `views` is the city's line of each view, `stored` the city and country stored at the
// end (none for a deleted row), `boxes` the city and country shown, `pending` whether the edit
// still waits, and `shownId` the row shown.
inline void addConflictCases() {
    QTest::addColumn<QString>("theirs");  // the SET list, or "delete"
    QTest::addColumn<bool>("byMove");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QStringList>>("views");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("shownId");
    const QString theirCity = QStringLiteral("city = 'Elsewhere'");
    const QStringList elsewhere{"City", "Chicago", "Here", "Elsewhere"};
    QTest::newRow("keep mine over their city")
        << theirCity << false << QStringList{"keep"} << QList<QStringList>{elsewhere}
        << QStringList{"Here", "USA"} << QStringList{"Here", "USA"} << false << kFiveRivers;
    QTest::newRow("keep mine over their city, by a move")
        << theirCity << true << QStringList{"keep"} << QList<QStringList>{elsewhere}
        << QStringList{"Here", "USA"} << QStringList{"Here", "USA"} << false << kFiveRivers;
    QTest::newRow("keep mine over their country")
        << QStringLiteral("country = 'Canada'") << false << QStringList{"keep"}
        << QList<QStringList>{{"City", "Chicago", "Here", "Chicago"}} << QStringList{"Here", "Canada"}
        << QStringList{"Here", "Canada"} << false << kFiveRivers;
    QTest::newRow("keep mine after a third change")
        << theirCity << false << QStringList{"keep after a third change", "keep"}
        << QList<QStringList>{elsewhere, {"City", "Elsewhere", "Here", "Third"}} << QStringList{"Here", "USA"}
        << QStringList{"Here", "USA"} << false << kFiveRivers;
    QTest::newRow("take theirs") << theirCity << false << QStringList{"take"} << QList<QStringList>{elsewhere}
                                 << QStringList{"Elsewhere", "USA"} << QStringList{"Elsewhere", "USA"} << false
                                 << kFiveRivers;
    QTest::newRow("cancel") << theirCity << true << QStringList{"cancel"} << QList<QStringList>{elsewhere}
                            << QStringList{"Elsewhere", "USA"} << QStringList{"Here", "USA"} << true << kFiveRivers;
    // Five Rivers follows Algorithmic Orchard in the sample.
    QTest::newRow("take theirs of a deleted row")
        << QStringLiteral("delete") << false << QStringList{"take"}
        << QList<QStringList>{{"City", "Chicago", "Here", "(deleted)"}} << QStringList{}
        << QStringList{"Berkeley", "USA"} << false << QStringLiteral("1389");
}

// The city and country of a publisherRow(); none of none.
inline QStringList cityAndCountry(const QStringList& row) {
    return row.isEmpty() ? QStringList() : QStringList{row[2], row[4]};
}

// Runs `theirs` of addConflictCases() on Five Rivers.
inline void changeFiveRivers(const pubs::testing::TestDatabase& db, const QString& theirs) {
    db.execute(theirs == u"delete" ? QStringLiteral("DELETE FROM publishers WHERE pub_id = '1622'")
                                   : QStringLiteral("UPDATE publishers SET %1 WHERE pub_id = '1622'").arg(theirs));
}

// Runs the case of addConflictCases() that the test stands at on a publisher window shown on
// `db`'s first row: its report of the refusal has the form `refusal`; `next` moves to the next
// row; `editPending` tells whether the edit still waits.
template <class Window>
void checkConflictCase(const pubs::testing::TestDatabase& db, Window& w, const QRegularExpression& refusal,
                       const std::function<void()>& next, const std::function<bool()>& editPending) {
    QFETCH(QString, theirs);
    QFETCH(bool, byMove);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, views);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, boxes);
    QFETCH(bool, pending);
    QFETCH(QString, shownId);
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    QStringList storedWhileAsked;
    conflicts.queueAnswers(
        answers, [&] { changeFiveRivers(db, QStringLiteral("city = 'Third'")); },
        [&] { storedWhileAsked.append(publisherRow(db, kFiveRivers).value(2)); });
    for (int rows = 0; w.txtID->text() != kFiveRivers && rows < 100; ++rows)
        next();
    forms::retype(w.txtCity, QStringLiteral("Here"));
    changeFiveRivers(db, theirs);

    if (byMove)
        next();
    else
        w.mnuDataSave->trigger();
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.requests().value(0).text));
    QCOMPARE(conflicts.linesOf(QStringLiteral("City")), views);
    QVERIFY2(refusal.match(conflicts.shown()[0].refusal).hasMatch(), qPrintable(conflicts.shown()[0].refusal));
    QVERIFY(conflicts.shown()[0].refusal.contains(QStringLiteral("Row cannot be located for updating")));
    QVERIFY(!storedWhileAsked.contains(QStringLiteral("Here")));  // nothing written while asked
    QCOMPARE(cityAndCountry(publisherRow(db, kFiveRivers)), stored);
    QCOMPARE(w.txtID->text(), shownId);
    QCOMPARE((QStringList{w.txtCity->text(), w.txtCountry->text()}), boxes);
    QCOMPARE(editPending(), pending);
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
