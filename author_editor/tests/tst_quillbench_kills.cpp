#include "platform/sql/testing/test_database.h"
#include "platform/sql/testing/worker_process.h"

#include <QtTest>

using namespace pubs;

namespace {

// The columns a save of quillbench_worker writes, after the id.
const QString kWritten = QStringLiteral("au_id, au_fname, au_lname, address, city, phone, contract");

QStringList writtenBy(qint64 step) {
    return {QStringLiteral("F%1").arg(step), QStringLiteral("L%1").arg(step),
            QStringLiteral("A%1 Kill Street").arg(step), QStringLiteral("C%1").arg(step),
            QStringLiteral("P%1").arg(step), QString::number(step % 2)};
}

// Every author by id, with the columns a save writes; a server pads char columns.
testing::Rows authors(const testing::TestDatabase& db) {
    testing::Rows rows;
    for (const QVariantList& row : db.query(QStringLiteral("select %1 from authors").arg(kWritten))) {
        QStringList texts;
        for (int c = 1; c < row.size() - 1; ++c)
            texts.append(row[c].toString().trimmed());
        texts.append(QString::number(row.back().toBool()));
        rows.insert(row[0].toString().trimmed(), texts);
    }
    return rows;
}

void apply(testing::Rows& rows, const testing::WorkStep& step) {
    const QString& id = step.detail.value(1);
    if (step.detail.value(0) == u"delete")
        rows.remove(id);
    else
        rows.insert(id, writtenBy(step.number));
}

}  // namespace

// Quillbench killed at random moments while it saves authors, by recordset and by statement:
// the database stays sound, every save that Quillbench reported is there, and the save the kill
// cut off is there whole or not at all.
class TestQuillbenchKills : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileSavingKeepsEverySaveWholeOrAbsent();
};

void TestQuillbenchKills::killedWhileSavingKeepsEverySaveWholeOrAbsent() {
    PUBS_TEST_DATABASE(db);
    testing::testKilledWrites(*db, QStringLiteral("quillbench_worker"), 20, 150, [&] { return authors(*db); }, apply,
                              QStringLiteral("Quillbench killed while saving"), QStringLiteral("saves"));
}

QTEST_GUILESS_MAIN(TestQuillbenchKills)
#include "tst_quillbench_kills.moc"
