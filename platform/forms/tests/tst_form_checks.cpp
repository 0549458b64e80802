/*
 * Fills one window with controls that are named in different ways, or not at all, and compares the
 * whole list accessibilityProblems() returns for it. Controls with a buddy label or a caption must
 * stay out of the list. The three faulty ones carry object names, because the reports identify
 * them by those.
 */
#include "platform/forms/testing/form_checks.h"

#include <QComboBox>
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
};

void TestFormChecks::reportsControlsAScreenReaderCannotName() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("&Name"), &window);
    auto* named = new QLineEdit(&window);
    named->setObjectName(QStringLiteral("txtName"));
    // The buddy link is what gives this box its name; the box itself sets no accessible name.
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
    unlabelled->setAccessibleName(QStringLiteral("Country"));
    // The array mixes widget types, so each pointer is cast to QWidget* to give the loop one
    // element type.
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(named),
                            static_cast<QWidget*>(unnamed), static_cast<QWidget*>(captioned),
                            static_cast<QWidget*>(iconOnly), static_cast<QWidget*>(stateLabel),
                            static_cast<QWidget*>(editable), static_cast<QWidget*>(unlabelled)})
        layout->addWidget(widget);

    // An exact comparison: a report on the labelled box, the OK button or the State combo would
    // fail it as surely as a missing one. The order counts too, and follows the order in which the
    // controls were created and laid out.
    QCOMPARE(pubs::forms::accessibilityProblems(window),
             (QStringList{QStringLiteral("txtNobody: no accessible name"),
                          QStringLiteral("cmdPicture: no accessible name"),
                          QStringLiteral("cboNoLabel: no label beside it")}));
}

QTEST_MAIN(TestFormChecks)
#include "tst_form_checks.moc"
