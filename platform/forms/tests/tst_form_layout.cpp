#include "platform/forms/layout.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace pubs::forms;

Q_DECLARE_METATYPE(pubs::forms::Anchors)

namespace {

QRect pixels(int left, int top, int width, int height) {
    return {twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height)};
}

// A small form as the windows lay theirs out: a caption above a box, a second caption and box
// beside them, a list below and a button to its right.
struct Form {
    explicit Form(WindowSizing sizing = WindowSizing::Sizable, Anchors listAnchors = kGrows) {
        const Placement layout[] = {
            {lblName, "lblName", 120, 120, 1000, 255},
            {txtName, "txtName", 120, 360, 2000, 315},
            {lblCity, "lblCity", 2280, 120, 1000, 255},
            {txtCity, "txtCity", 2280, 360, 1500, 315},
            {list, "list", 120, 840, 3660, 2000, listAnchors},
            {cmdOK, "cmdOK", 3900, 840, 1215, 375, kFollowsRight},
        };
        layOutWindow(&window, 5235, 3000, layout, sizing);
    }

    QWidget window;
    QLabel* lblName = new QLabel(QStringLiteral("Name"), &window);
    QLineEdit* txtName = new QLineEdit(&window);
    QLabel* lblCity = new QLabel(QStringLiteral("City"), &window);
    QLineEdit* txtCity = new QLineEdit(&window);
    QListWidget* list = new QListWidget(&window);
    QPushButton* cmdOK = new QPushButton(QStringLiteral("OK"), &window);
};

const QRect kListPlace = pixels(120, 840, 3660, 2000);

}  // namespace

// layOutWindow's layout: the table at the design size, anchors beyond it, and controls that
// grow where their captions need it, with the rest moved clear.
class TestFormLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standsAsTheTableAtTheDesignSize();
    void edgesFollowTheirAnchors_data();
    void edgesFollowTheirAnchors();
    void neverSmallerThanItsLeastSize();
    void fixedWindowKeepsItsSize();
    void largerTextMovesTheControlsClear();
};

void TestFormLayout::standsAsTheTableAtTheDesignSize() {
    Form form;
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QCOMPARE(form.window.size(), QSize(twipsToPixelsX(5235), twipsToPixelsY(3000)));
    const QStringList misplaced = placeProblems({
        {&form.window, "lblName", 120, 120, 1000, 255}, {&form.window, "txtName", 120, 360, 2000, 315},
        {&form.window, "lblCity", 2280, 120, 1000, 255}, {&form.window, "txtCity", 2280, 360, 1500, 315},
        {&form.window, "list", 120, 840, 3660, 2000},    {&form.window, "cmdOK", 3900, 840, 1215, 375},
    });
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(u'\n')));
    QCOMPARE(tabOrder(form.txtName), (QStringList{"txtName", "txtCity", "list", "cmdOK"}));
}

void TestFormLayout::edgesFollowTheirAnchors_data() {
    QTest::addColumn<Anchors>("anchors");
    QTest::addColumn<QRect>("grown");  // the list's place once the window is 100 x 60 larger
    const QRect at = kListPlace;
    QTest::newRow("stays") << kStays << at;
    QTest::newRow("grows right") << kGrowsRight << at.adjusted(0, 0, 100, 0);
    QTest::newRow("grows down") << kGrowsDown << at.adjusted(0, 0, 0, 60);
    QTest::newRow("grows") << kGrows << at.adjusted(0, 0, 100, 60);
    QTest::newRow("follows the bottom") << kFollowsBottom << at.translated(0, 60);
    QTest::newRow("follows the corner") << kFollowsBottomRight << at.translated(100, 60);
    QTest::newRow("left half") << Anchors{.right = 0.5, .bottom = 1} << at.adjusted(0, 0, 50, 60);
    QTest::newRow("middle") << Anchors{.left = 0.5, .right = 0.5} << at.translated(50, 0);
}

void TestFormLayout::edgesFollowTheirAnchors() {
    QFETCH(Anchors, anchors);
    QFETCH(QRect, grown);
    Form form(WindowSizing::Sizable, anchors);
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    const QPoint button = form.cmdOK->pos();
    form.window.resize(form.window.size() + QSize(100, 60));
    QTRY_COMPARE(form.list->geometry(), grown);
    QCOMPARE(form.cmdOK->pos(), button + QPoint(100, 0));
    QCOMPARE(form.txtName->geometry(), pixels(120, 360, 2000, 315));
}

void TestFormLayout::neverSmallerThanItsLeastSize() {
    Form form;
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    const QSize design(twipsToPixelsX(5235), twipsToPixelsY(3000));
    QCOMPARE(form.window.minimumSize(), design);
    form.window.resize(design - QSize(50, 50));
    QTRY_COMPARE(form.window.size(), design);
    QCOMPARE(form.list->geometry(), kListPlace);
}

void TestFormLayout::fixedWindowKeepsItsSize() {
    Form form(WindowSizing::Fixed);
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    const QSize design(twipsToPixelsX(5235), twipsToPixelsY(3000));
    QCOMPARE(form.window.minimumSize(), design);
    QCOMPARE(form.window.maximumSize(), design);
}

// A font twice as large as the one the places were drawn for: the captions and boxes need
// more room than their places give.
void TestFormLayout::largerTextMovesTheControlsClear() {
    Form form;
    QFont large = form.window.font();
    large.setPointSizeF(large.pointSizeF() * 2.5);
    form.window.setFont(large);
    form.lblName->setText(QStringLiteral("Name of the publisher"));
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QTRY_VERIFY(form.lblName->width() >= form.lblName->sizeHint().width());

    const QRect name = form.lblName->geometry();
    QCOMPARE(name.topLeft(), pixels(120, 120, 0, 0).topLeft());
    QCOMPARE(name.size(), form.lblName->sizeHint());
    // The caption beside it moves clear, and its box with it: they share a left edge.
    QVERIFY(form.lblCity->x() > name.right() + 1);
    QCOMPARE(form.txtCity->x(), form.lblCity->x());
    // The boxes are as high as their text needs, below their captions; the list moves below
    // them, the button with it, and the window takes them all in.
    QVERIFY(form.txtName->y() > name.bottom());
    QVERIFY(form.txtName->height() > twipsToPixelsY(315));
    QCOMPARE(form.txtCity->geometry().top(), form.txtName->geometry().top());
    QVERIFY(form.list->y() > form.txtName->geometry().bottom());
    QCOMPARE(form.cmdOK->y(), form.list->y());
    QVERIFY(form.cmdOK->width() >= form.cmdOK->sizeHint().width());
    QVERIFY(form.window.width() > form.txtCity->geometry().right());
    QVERIFY(form.window.width() > form.cmdOK->geometry().right());
    QCOMPARE(form.window.minimumSize(), form.window.size());
    const QStringList clipped = clippedCaptions({form.cmdOK});
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

QTEST_MAIN(TestFormLayout)
#include "tst_form_layout.moc"
