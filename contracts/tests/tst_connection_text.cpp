/*
 * Connection texts are built from a ConnectInfo, parsed into pairs and read back, and the result
 * must match the start. Values full of separators, quotes and blanks must return unchanged without
 * turning into keywords of their own. Malformed texts must throw an sql::Error that names the
 * reason but does not repeat the password.
 */
#include "contracts/connection_text.h"
#include "platform/sql/error.h"

#include <QtTest>

using namespace pubs;

class TestConnectionText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsPairsInOrder();
    void valuesRoundTripWithoutAddingKeywords_data();
    void valuesRoundTripWithoutAddingKeywords();
    void refusesMalformedTexts_data();
    void refusesMalformedTexts();
};

void TestConnectionText::buildsPairsInOrder() {
    // The fields are filled by position: provider, location, database, user, password. The text
    // has another order, with user and password before the location.
    const sql::ConnectInfo info{QStringLiteral("SQLOLEDB.1"), QStringLiteral("dbhost"),
                                QStringLiteral("pubs"), QStringLiteral("sa"), QStringLiteral("secret")};
    QCOMPARE(connection_text::build(info),
             QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=secret;Location=dbhost;Database=pubs"));
}

void TestConnectionText::valuesRoundTripWithoutAddingKeywords_data() {
    QTest::addColumn<QString>("password");
    // Written without quoting, this password would end at the semicolon, and the rest would be
    // read as a second Database pair.
    QTest::newRow("semicolon and equals") << QStringLiteral("a;Database=evil");
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\"");
    QTest::newRow("single quote") << QStringLiteral("it's");
    QTest::newRow("outer blanks") << QStringLiteral("  padded ");
    // A null QString compares equal to an empty one, so reading back either passes.
    QTest::newRow("empty") << QString();
    QTest::newRow("everything") << QStringLiteral("\";'=;\"\"");
}

void TestConnectionText::valuesRoundTripWithoutAddingKeywords() {
    QFETCH(QString, password);
    const sql::ConnectInfo info{QStringLiteral("PostgreSQL"), QStringLiteral("localhost:5432"),
                                QStringLiteral("pubs"), QStringLiteral("ann"), password};
    const QString text = connection_text::build(info);
    const auto pairs = connection_text::parse(text);
    // Five pairs whatever the password: an empty one still keeps its keyword, and an unquoted
    // semicolon would show up as a sixth pair.
    QCOMPARE(pairs.size(), 5);
    const sql::ConnectInfo back = connection_text::toConnectInfo(text);
    QCOMPARE(back.password, password);
    QCOMPARE(back.database, QStringLiteral("pubs"));
    QCOMPARE(back.user, QStringLiteral("ann"));
}

void TestConnectionText::refusesMalformedTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("unknown keyword") << QStringLiteral("Provider=SQLite;Colour=blue") << QStringLiteral("unknown keyword: 'Colour'");
    QTest::newRow("no provider") << QStringLiteral("Location=x") << QStringLiteral("no provider");
    QTest::newRow("unclosed quote") << QStringLiteral("Provider=SQLite;Password=\"abc") << QStringLiteral("closing quote");
    QTest::newRow("keyword without value") << QStringLiteral("Provider=SQLite;junk") << QStringLiteral("no value");
}

void TestConnectionText::refusesMalformedTexts() {
    QFETCH(QString, text);
    QFETCH(QString, why);
    try {
        connection_text::toConnectInfo(text);
        // Reached only when nothing was thrown.
        QFAIL("a malformed text was accepted");
    } catch (const sql::Error& error) {
        QVERIFY2(error.first().description.contains(why), qPrintable(error.first().description));
        // Matters for the unclosed quote, whose password begins with these letters: the message
        // may say what is wrong but must not show the value.
        QVERIFY(!error.first().description.contains(QStringLiteral("abc")));
    }
}

QTEST_GUILESS_MAIN(TestConnectionText)
#include "tst_connection_text.moc"
