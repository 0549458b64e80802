#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/worker_process.h"

#include <QtTest>

using namespace pubs;

namespace {

// The columns a batch of sheafsend_worker writes, after the id.
const QString kWritten = QStringLiteral("au_id, au_fname, au_lname, address, city");

QStringList writtenBy(qint64 step) {
    return {QStringLiteral("F%1").arg(step), QStringLiteral("L%1").arg(step),
            QStringLiteral("A%1 Kill Street").arg(step), QStringLiteral("C%1").arg(step)};
}

testing::Rows authors(const testing::TestDatabase& db) {
    testing::Rows rows;
    for (const QVariantList& row : db.query(QStringLiteral("select %1 from authors").arg(kWritten))) {
        QStringList texts;
        for (int c = 1; c < row.size(); ++c)
            texts.append(row[c].toString());
        rows.insert(row[0].toString(), texts);
    }
    return rows;
}

void apply(testing::Rows& rows, const testing::WorkStep& step) {
    for (const QString& id : step.detail)
        rows.insert(id, writtenBy(step.number));
}

}  // namespace

// Sheafsend killed at random moments while it edits authors and sends them in batches: the
// database stays sound, every batch that Sheafsend reported sent is there, and the batch the
// kill cut off is there for all of its authors or for none.
class TestSheafsendKills : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileApplyingKeepsEveryBatchWholeOrAbsent();
};

void TestSheafsendKills::killedWhileApplyingKeepsEveryBatchWholeOrAbsent() {
    PUBS_TEST_DATABASE(db);
    const bool sqlite = db->engine() == testing::TestEngine::SQLite;
    const QString file = db->connectInfo().location;
    testing::ExpectedRows expected(authors(*db), apply);
    int hotJournals = 0;
    const int rounds = 20;
    const int passed = testing::runKilledWorkers(
        QStringLiteral("sheafsend_worker"), {}, rounds, 400, [&](const QList<testing::WorkStep>& run) {
            if (sqlite) {
                // A journal left behind means the kill came inside a batch's transaction; the
                // next open rolls it back.
                hotJournals += QFileInfo(file + QStringLiteral("-journal")).size() > 0;
                QCOMPARE(testing::integrityCheck(file), QStringLiteral("ok"));
            }
            expected.check(run, authors(*db));
        });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(passed, rounds);
    QVERIFY(expected.committed() > 0);
    const QString detail = QStringLiteral("%1 batches sent before the kills; of the batches cut off, %2 "
                                          "whole and %3 absent%4")
                               .arg(expected.committed())
                               .arg(expected.cutOffWhole())
                               .arg(expected.cutOffAbsent())
                               .arg(sqlite ? QStringLiteral("; %1 kills inside a batch's transaction").arg(hotJournals)
                                           : QString());
    qInfo("%s", qPrintable(detail));
    testing::recordFigure(QStringLiteral("Kills"),
                          QStringLiteral("Sheafsend killed while applying a batch (%1)").arg(engineName(db->engine())),
                          rounds, passed, detail);
}

QTEST_GUILESS_MAIN(TestSheafsendKills)
#include "tst_sheafsend_kills.moc"
