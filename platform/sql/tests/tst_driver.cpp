#include "platform/sql/error.h"
#include "platform/sql/testing/test_database.h"

#include <QtTest>

using namespace pubs;
using pubs::sql::ParamType;

// The driver contract, run on every engine: typed binding, NULL against empty text, rows
// affected, transactions and errors with number, description and source.
class TestDriver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bindsAndReadsBackTypedValues_data();
    void bindsAndReadsBackTypedValues();
    void nullIsNotEmptyText();
    void reportsRowsAffected();
    void rollbackUndoesWrites();
    void constraintFailureCarriesNumberDescriptionAndSource();
    void foreignKeysRefuseDeletingAnAuthorWithTitles();
};

void TestDriver::bindsAndReadsBackTypedValues_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Smith");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
    QTest::newRow("sql characters") << QStringLiteral("a'; DROP TABLE authors; --\"=");
    QTest::newRow("non-ascii") << QStringLiteral("Zielińska Åsa");
    // Read as text, not as a byte-order mark to strip or obey.
    QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + QStringLiteral("Ashby");
    QTest::newRow("empty") << QString(QLatin1String(""));
}

void TestDriver::bindsAndReadsBackTypedValues() {
    QFETCH(QString, text);
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto insert = driver->prepare(QStringLiteral(
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, ?, ?, ?, ?)"));
    insert->bind(0, QStringLiteral("999-99-9999"), ParamType::Text);
    insert->bind(1, text, ParamType::Text);
    insert->bind(2, QStringLiteral("X"), ParamType::Text);
    insert->bind(3, QStringLiteral("000"), ParamType::Text);
    insert->bind(4, true, ParamType::Boolean);
    insert->execute();
    QCOMPARE(insert->rowsAffected(), 1);

    auto select = driver->prepare(
        QStringLiteral("SELECT au_lname, contract FROM authors WHERE au_id = ?"));
    select->bind(0, QStringLiteral("999-99-9999"), ParamType::Text);
    select->execute();
    QVERIFY(select->fetch());
    QCOMPARE(select->value(0).toString(), text);
    QVERIFY(!sql::isNull(select->value(0)));
    QCOMPARE(select->value(1), QVariant(true));
    QVERIFY(!select->fetch());
}

void TestDriver::nullIsNotEmptyText() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto select = driver->prepare(
        QStringLiteral("SELECT address, city FROM authors WHERE au_id = '189-21-9052'"));
    select->execute();
    QVERIFY(select->fetch());
    QVERIFY(sql::isNull(select->value(0)));
    QCOMPARE(select->value(1).toString(), QStringLiteral("Gary"));
    QCOMPARE(select->columnName(0), QStringLiteral("address"));
}

void TestDriver::reportsRowsAffected() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto update = driver->prepare(QStringLiteral("UPDATE authors SET contract = ? WHERE state = ?"));
    update->bind(0, false, ParamType::Boolean);
    update->bind(1, QStringLiteral("UT"), ParamType::Text);
    update->execute();
    QCOMPARE(update->rowsAffected(), 2);
    update->bind(1, QStringLiteral("ZZ"), ParamType::Text);
    update->execute();
    QCOMPARE(update->rowsAffected(), 0);
}

void TestDriver::rollbackUndoesWrites() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    driver->beginTransaction(sql::TransactionKind::Write);
    QVERIFY(driver->inTransaction());
    driver->prepare(QStringLiteral("DELETE FROM titleauthor"))->execute();
    driver->rollback();
    QVERIFY(!driver->inTransaction());
    auto count = driver->prepare(QStringLiteral("SELECT count(*) FROM titleauthor"));
    count->execute();
    QVERIFY(count->fetch());
    QVERIFY(count->value(0).toLongLong() > 0);
}

void TestDriver::constraintFailureCarriesNumberDescriptionAndSource() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto insert = driver->prepare(QStringLiteral(
        "INSERT INTO authors (au_id, au_lname, au_fname, phone, contract) VALUES (?, 'a', 'b', 'c', TRUE)"));
    insert->bind(0, QStringLiteral("102-45-7731"), ParamType::Text);
    try {
        insert->execute();
        QFAIL("a duplicate key was accepted");
    } catch (const sql::Error& error) {
        QCOMPARE(error.origin(), sql::Error::Origin::Provider);
        QCOMPARE(error.first().number, sql::status::kIntegrityViolation);
        QVERIFY(!error.first().description.isEmpty());
        QCOMPARE(error.first().source, driver->source());
    }
}

void TestDriver::foreignKeysRefuseDeletingAnAuthorWithTitles() {
    PUBS_TEST_DATABASE(db);
    auto driver = db->openDriver();
    auto remove = driver->prepare(QStringLiteral("DELETE FROM authors WHERE au_id = ?"));
    remove->bind(0, QStringLiteral("102-45-7731"), ParamType::Text);
    QVERIFY_THROWS_EXCEPTION(sql::Error, remove->execute());
}

QTEST_GUILESS_MAIN(TestDriver)
#include "tst_driver.moc"
