/*
 * Checks Currency, which holds an amount as a 64-bit count of ten-thousandths, so 1.00 is 10000
 * units. The tests cover reading text, rounding for display, arithmetic, the two ends of the range
 * and the way through a QVariant. Unreadable text and inexact conversions are expected to give an
 * empty optional, while arithmetic that leaves the range must throw an Error.
 */
#include "platform/sql/currency.h"
#include "platform/sql/error.h"

#include <QtTest>

#include <limits>

using pubs::sql::Currency;

// The exact money type: what it reads, how it rounds and writes, and that it never wraps.
class TestCurrency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void sumsAreExact();
    void overflowThrowsInsteadOfWrapping();
    void travelsInAValue();
};

void TestCurrency::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    QTest::newRow("whole") << "12" << true << qint64(120000);
    // 1234.50 times 10000 is 12345000 units.
    QTest::newRow("cents") << "1234.50" << true << qint64(12345000);
    QTest::newRow("four places") << "0.0001" << true << qint64(1);
    QTest::newRow("leading point") << ".25" << true << qint64(2500);
    QTest::newRow("trailing point") << "7." << true << qint64(70000);
    QTest::newRow("negative") << "-0.5" << true << qint64(-5000);
    QTest::newRow("highest") << "922337203685477.5807" << true << std::numeric_limits<qint64>::max();
    // The lowest amount is one unit further from zero than the highest, so its digits alone do not
    // fit as a positive number; parsing them first and negating afterwards would fail here.
    QTest::newRow("lowest") << "-922337203685477.5808" << true << std::numeric_limits<qint64>::min();
    // One unit more than the highest amount, the smallest excess there is.
    QTest::newRow("above the highest") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("too many digits") << "99999999999999999999" << false << qint64(0);
    // A fifth decimal place is refused and not rounded away, so reading never changes an amount.
    QTest::newRow("five places") << "1.00001" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("point alone") << "." << false << qint64(0);
    QTest::newRow("sign alone") << "-" << false << qint64(0);
    QTest::newRow("plus") << "+1" << false << qint64(0);
    QTest::newRow("blank inside") << "1 2" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("group separator") << "1,000" << false << qint64(0);
}

void TestCurrency::parse() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    const std::optional<Currency> amount = Currency::parse(text);
    QCOMPARE(amount.has_value(), valid);
    // An invalid text leaves no amount to look into, so the units in those rows are only fillers.
    if (valid)
        QCOMPARE(amount->units(), units);
}

void TestCurrency::roundsHalvesAwayFromZero_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("twoPlaces");
    QTest::newRow("exact") << "1234.5" << "1234.50";
    // 0.005 is 50 units, exactly half of the 100 units in a cent, and goes up; 0.0049 is 49 units
    // and goes down.
    QTest::newRow("half up") << "0.005" << "0.01";
    QTest::newRow("below half") << "0.0049" << "0.00";
    QTest::newRow("negative half") << "-2.345" << "-2.35";
    // An amount that rounds to zero loses its sign: the text must not be "-0.00".
    QTest::newRow("negative to zero") << "-0.004" << "0.00";
    QTest::newRow("carry") << "9.995" << "10.00";
    QTest::newRow("zero") << "0" << "0.00";
}

void TestCurrency::roundsHalvesAwayFromZero() {
    QFETCH(QString, amount);
    QFETCH(QString, twoPlaces);
    QCOMPARE(Currency::parse(amount)->toString(2), twoPlaces);
}

void TestCurrency::sumsAreExact() {
    // A default Currency has to be zero for this sum to come out. Ten times 0.1 is exactly 1 here,
    // whereas the same sum in doubles falls just short of it.
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += *Currency::parse(u"0.1");
    QCOMPARE(sum, Currency::fromWhole(1));
    // Without a number of places toString() drops trailing zeros.
    QCOMPARE((*Currency::parse(u"0.10") + *Currency::parse(u"0.20")).toString(), QStringLiteral("0.3"));
    QCOMPARE(Currency::fromCents(-1).toString(), QStringLiteral("-0.01"));
    QCOMPARE(Currency::fromCents(4250).cents(), std::optional<qint64>(4250));
    // 0.125 is 12.5 cents, so there is no whole number of cents to return.
    QCOMPARE(Currency::parse(u"0.125")->cents(), std::nullopt);
}

void TestCurrency::overflowThrowsInsteadOfWrapping() {
    const Currency highest = Currency::fromUnits(std::numeric_limits<qint64>::max());
    const Currency lowest = Currency::fromUnits(std::numeric_limits<qint64>::min());
    QVERIFY_THROWS_EXCEPTION(pubs::sql::Error, highest + Currency::fromUnits(1));
    QVERIFY_THROWS_EXCEPTION(pubs::sql::Error, lowest - Currency::fromUnits(1));
    // The lowest amount has no positive counterpart, so even a change of sign can overflow.
    QVERIFY_THROWS_EXCEPTION(pubs::sql::Error, -lowest);
    // The fraction .5807 rounds up to the next whole number, which lies above the highest amount.
    QVERIFY_THROWS_EXCEPTION(pubs::sql::Error, highest.rounded(0));
    // A cent is 100 units, so the multiplication itself would overflow.
    QVERIFY_THROWS_EXCEPTION(pubs::sql::Error, Currency::fromCents(std::numeric_limits<qint64>::max()));
    QCOMPARE(lowest.toString(), QStringLiteral("-922337203685477.5808"));
}

// An amount stored in a QVariant must keep its type, compare by value and convert to text.
void TestCurrency::travelsInAValue() {
    const QVariant value = QVariant::fromValue(*Currency::parse(u"42.50"));
    QCOMPARE(value.toString(), QStringLiteral("42.5"));
    QCOMPARE(value, QVariant::fromValue(Currency::fromCents(4250)));
    QVERIFY(value != QVariant::fromValue(Currency::fromCents(4251)));
    QCOMPARE(Currency::fromValue(value), Currency::fromCents(4250));
    // An integer counts whole units of money, not cents or ten-thousandths: 3 becomes 3.00.
    QCOMPARE(Currency::fromValue(QVariant(qint64(3))), Currency::fromWhole(3));
    QCOMPARE(Currency::fromValue(QVariant(QStringLiteral("0.30"))), Currency::fromCents(30));
    // A double is never taken for money: 0.3 has no exact binary form.
    QCOMPARE(Currency::fromValue(QVariant(0.3)), std::nullopt);
    QCOMPARE(Currency::fromValue(QVariant()), std::nullopt);
}

QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
