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
    testing::testKilledWrites(*db, QStringLiteral("sheafsend_worker"), 20, 400, [&] { return authors(*db); }, apply,
                              QStringLiteral("Sheafsend killed while applying a batch"), QStringLiteral("batches"));
}

QTEST_GUILESS_MAIN(TestSheafsendKills)
#include "tst_sheafsend_kills.moc"
