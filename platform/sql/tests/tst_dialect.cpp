#include "platform/sql/odbc/odbc_dialect.h"

#include <QtTest>

#include <memory>

using namespace pubs::sql;

// Where each engine wants the lock of a pessimistic read.
class TestDialect : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockingSelect_data();
    void lockingSelect();
};

void TestDialect::lockingSelect_data() {
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("locked");
    QTest::newRow("SQLite") << "SQLite" << "SELECT * FROM Accounts WHERE AccountId = ?;";
    QTest::newRow("PostgreSQL") << "PostgreSQL" << "SELECT * FROM Accounts WHERE AccountId = ? FOR UPDATE";
    QTest::newRow("SQL Server") << "Microsoft SQL Server"
                                << "SELECT * FROM Accounts WITH (UPDLOCK, ROWLOCK) WHERE AccountId = ?;";
}

void TestDialect::lockingSelect() {
    QFETCH(QString, dbms);
    QFETCH(QString, locked);
    const std::unique_ptr<Dialect> dialect = dialectForDbms(dbms, QStringLiteral("test"));
    const QString select = QStringLiteral("SELECT * FROM Accounts WHERE AccountId = ?;");
    QCOMPARE(dialect->lockingSelect(select, select.indexOf(QLatin1String(" WHERE"))), locked);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
