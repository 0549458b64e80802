/*
 * Checks twip conversion against a table of values, with and without a widget as context, then the
 * real geometry of a window and its child. The expected pixels all assume 96 DPI, which is 15
 * twips to a pixel, so initTestCase checks the screen first; if it fails, Qt Test runs none of the
 * other tests.
 */
#include "platform/forms/twips.h"

#include <QScreen>
#include <QtTest>

using namespace pubs::forms;

// Twips become pixels at the screen's logical DPI, here the offscreen screen's 96 DPI.
class TestTwips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void convertsRoundingToNearest_data();
    void convertsRoundingToNearest();
    void placesWidgetsAndSizesClientAreas();
};

void TestTwips::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96.0);
}

void TestTwips::convertsRoundingToNearest_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("one inch") << 1440 << 96;
    QTest::newRow("one pixel") << 15 << 1;
    // 7 * 96 / 1440 is about 0.47 and becomes 0; the 8 of the next row gives about 0.53 and
    // becomes 1.
    QTest::newRow("under half a pixel") << 7 << 0;
    QTest::newRow("over half a pixel") << 8 << 1;
    QTest::newRow("list width") << 7455 << 497;
    QTest::newRow("negative") << -1440 << -96;
    QTest::newRow("zero") << 0 << 0;
}

void TestTwips::convertsRoundingToNearest() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QWidget widget;
    QCOMPARE(twipsToPixelsX(twips), pixels);
    QCOMPARE(twipsToPixelsY(twips), pixels);
    QCOMPARE(twipsToPixelsX(twips, &widget), pixels);
    QCOMPARE(twipsToPixelsY(twips, &widget), pixels);
}

void TestTwips::placesWidgetsAndSizesClientAreas() {
    QWidget window;
    setClientSizeTwips(&window, 7725, 5340);
    auto* list = new QWidget(&window);
    placeTwips(list, 120, 135, 7455, 5055);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A plain QWidget gets no menu bar height added: 7725 / 15 is 515 and 5340 / 15 is 356.
    QCOMPARE(window.size(), QSize(515, 356));
    QCOMPARE(list->geometry(), QRect(8, 9, 497, 337));
}

QTEST_MAIN(TestTwips)
#include "tst_twips.moc"
