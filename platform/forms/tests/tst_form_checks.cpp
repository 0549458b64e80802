/*
 * Builds small windows, runs accessibilityProblems, clippedTexts and overlappingControls on them,
 * and compares the problem strings they return. Each expected string begins with a control's
 * object name, so the controls that should be reported are named first. Good controls stand beside
 * bad ones, or a control comes in a fitting and a cut size, so a check that reports too much fails
 * as well as one that reports too little. Clipping and overlap depend on real geometry and are
 * checked only once the window is exposed.
 */
#include "platform/forms/list_view.h"
#include "platform/forms/testing/form_checks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// The window checks that the programs' tests lean on find what they promise to find.
class TestFormChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportsControlsAScreenReaderCannotName();
    void findsTextsThatDoNotShowWhole_data();
    void findsTextsThatDoNotShowWhole();
    void findsControlsOverEachOther();
};

// Five of the eight widgets pass and three are reported. A buddy label names a line edit or a
// combo box, and a button is named by its own text. The report must list the rest in the order the
// controls were made, since string lists compare element by element.
void TestFormChecks::reportsControlsAScreenReaderCannotName() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("&Name"), &window);
    auto* named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("txtName"));
    label->setBuddy(named);
    auto* unnamed = new QLineEdit(&window);
    unnamed->setObjectName(QStringLiteral("txtNobody"));
    auto* captioned = new QPushButton(QStringLiteral("OK"), &window);
    auto* iconOnly = new QPushButton(&window);
    iconOnly->setObjectName(QStringLiteral("cmdPicture"));
    auto* stateLabel = new QLabel(QStringLiteral("&State"), &window);
    auto* editable = new QComboBox(&window);  // its inner line edit speaks through the combo
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("MA"));
    stateLabel->setBuddy(editable);
    // Named in code only: a screen reader on Linux hears its text, "MA", and nothing more.
    auto* unlabelled = new QComboBox(&window);
    unlabelled->setObjectName(QStringLiteral("cboNoLabel"));
    unlabelled->setEditable(true);
    unlabelled->setEditText(QStringLiteral("CA"));
    // An accessible name is not enough here: the combo box is still expected in the report, with a
    // wording of its own, because no label has it as buddy.
    unlabelled->setAccessibleName(QStringLiteral("Country"));
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(named),
                            static_cast<QWidget*>(unnamed), static_cast<QWidget*>(captioned),
                            static_cast<QWidget*>(iconOnly), static_cast<QWidget*>(stateLabel),
                            static_cast<QWidget*>(editable), static_cast<QWidget*>(unlabelled)})
        layout->addWidget(widget);

    QCOMPARE(pubs::forms::accessibilityProblems(window),
             (QStringList{QStringLiteral("txtNobody: no accessible name"),
                          QStringLiteral("cmdPicture: no accessible name"),
                          QStringLiteral("cboNoLabel: no label beside it")}));
}

void TestFormChecks::findsTextsThatDoNotShowWhole_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("cut");
    // Five kinds, each fitting and too small, make ten rows. The kind picks the branch in the
    // test, where "list" is the final else.
    for (const char* kind : {"label", "button", "text box", "combo box", "list"}) {
        QTest::addRow("%s that fits", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s too small", kind) << QString::fromLatin1(kind) << true;
    }
}

// One control in a window, as large as its text needs or too small for it.
void TestFormChecks::findsTextsThatDoNotShowWhole() {
    QFETCH(QString, kind);
    QFETCH(bool, cut);
    QWidget window;
    window.resize(400, 300);
    const QString text = QStringLiteral("Strawberry blond");
    const int textWidth = window.fontMetrics().horizontalAdvance(text);
    const int height = window.fontMetrics().height();
    QWidget* control = nullptr;
    if (kind == u"label") {
        control = new QLabel(text, &window);
        control->resize(cut ? QSize(textWidth / 2, height) : control->sizeHint());
    } else if (kind == u"button") {
        control = new QPushButton(text, &window);
        control->resize(cut ? textWidth / 2 : control->sizeHint().width(), control->sizeHint().height());
    } else if (kind == u"text box") {
        auto* box = new QLineEdit(text, &window);
        control = box;
        // Only the height differs between the two rows: half a line of text counts as cut, the
        // half width does not.
        control->resize(textWidth / 2, cut ? height / 2 : box->sizeHint().height());  // scrolls, not cut
    } else if (kind == u"combo box") {
        auto* combo = new QComboBox(&window);
        // The box shows "Grey", its first item, so the text too wide for it in the cut row is one
        // that is not selected at the moment.
        combo->addItems({QStringLiteral("Grey"), text});
        control = combo;
        control->resize(cut ? textWidth / 2 : textWidth + 60, combo->sizeHint().height());
    } else {
        auto* list = new pubs::forms::ListView(&window);
        list->addColumn(QStringLiteral("Hair"), 300);
        list->addColumn(QStringLiteral("Eyes"), 300);
        list->add(QString(), text, {QStringLiteral("Grey")});
        control = list;
        control->resize(300, 200);
        // Shown before the section is narrowed, because a ListView column widens to its texts and
        // could undo the narrow width.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (cut)
            list->header()->resizeSection(0, textWidth / 2);
    }
    control->setObjectName(QStringLiteral("control"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList clipped = pubs::forms::clippedTexts(window);
    QCOMPARE(clipped.isEmpty(), !cut);
    if (cut)
        QVERIFY2(clipped.first().startsWith(QStringLiteral("control: ")), qPrintable(clipped.first()));
}

void TestFormChecks::findsControlsOverEachOther() {
    QWidget window;
    window.resize(400, 300);
    // A caption whose place reaches under its box, its text above it, as the layouts have it.
    auto* label = new QLabel(QStringLiteral("Name"), &window);
    label->setObjectName(QStringLiteral("lblName"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(10, 10, 200, 40);
    auto* name = new QLineEdit(&window);
    name->setObjectName(QStringLiteral("txtName"));
    // The caption's rectangle spans y 10 to 49 and the box starts two pixels below its one line of
    // text, so the rectangles cross while the text stays clear. That must not count as an overlap.
    name->setGeometry(10, 10 + label->fontMetrics().height() + 2, 200, 24);
    auto* city = new QLineEdit(&window);
    city->setObjectName(QStringLiteral("txtCity"));
    city->setGeometry(220, 30, 100, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(pubs::forms::overlappingControls(window), QStringList());

    // The name box covers x 10 to 209: a city box at 220 is clear of it, one at 200 shares ten
    // pixel columns with it. The city box now crosses the label's rectangle too, but not its text,
    // so only one pair is reported.
    city->move(200, 30);
    QCOMPARE(pubs::forms::overlappingControls(window), QStringList{QStringLiteral("txtName and txtCity overlap")});
}

QTEST_MAIN(TestFormChecks)
#include "tst_form_checks.moc"
