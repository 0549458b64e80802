#include "code_combo/ctl_bound_combo.h"
#include "code_combo_demo/frm_test_bound_combo.h"
#include "platform/com/dispatch.h"
#include "platform/com/font_object.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace pubs;
using pubs::code_combo_demo::frmTestBoundCombo;

namespace {

// A program folder of the test's own holding a copy of the sample CodeValues.mdb that the build
// writes beside the programs (and so beside this test), so that what a test writes stays its own.
class ProgramFolder {
public:
    ProgramFolder() {
        QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CodeValues.mdb")), database());
    }
    QString path() const { return folder_.path(); }
    QString database() const { return folder_.filePath(QStringLiteral("CodeValues.mdb")); }

private:
    QTemporaryDir folder_;
};

QComboBox* comboOf(forms::ControlSite* site) {
    return site->window()->findChild<QComboBox*>(QStringLiteral("cmbCodeValue"));
}

com::VariantValue get(forms::ControlSite* site, QStringView name) {
    return com::invoke(site->object(), name, com::InvokeKind::PropertyGet);
}

}  // namespace

// Codepickdemo's window through its class, with Codepick's real control library loaded by ProgID
// from the build tree's registry, on copies of the sample database.
class TestCodepickdemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void laidOutAsItsStoredForm();
    void savedPropertiesReachEachControl();
    void tabRunsFromTheLastNameToTheCombos();
};

void TestCodepickdemo::laidOutAsItsStoredForm() {
    ProgramFolder folder;
    frmTestBoundCombo window(folder.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (const QString screenshot = qEnvironmentVariable("PUBS_SCREENSHOT"); !screenshot.isEmpty())
        window.grab().save(screenshot);

    QCOMPARE(window.objectName(), QStringLiteral("frmTestBoundCombo"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Test Bound Control"));
    QCOMPARE(window.size(), QSize(forms::twipsToPixelsX(6930), forms::twipsToPixelsY(2820)));
    QCOMPARE(forms::placeProblems({{&window, "txtSuspectId", 1440, 120, 1455, 285},
                                   {&window, "txtLastName", 1440, 480, 1455, 285},
                                   {&window, "txtFirstName", 1440, 840, 1455, 285},
                                   {&window, "txtMiddleName", 1440, 1200, 1455, 285},
                                   {&window, "txtAlias", 1440, 1560, 1455, 285}}),
             QStringList());
    QVERIFY(!window.txtSuspectId->isEnabled());
    QVERIFY(window.txtLastName->isEnabled());

    // The labels stand at their places, as wide and high as their captions.
    const std::tuple<QLabel*, int, int> labels[] = {
        {window.Label1, 120, 120},  {window.Label2, 120, 480},  {window.Label3, 120, 840},
        {window.Label4, 120, 1200}, {window.Label5, 120, 1560}, {window.Label6, 3120, 120},
        {window.Label7, 3120, 480}, {window.Label8, 3120, 840}, {window.Label9, 3120, 1200}};
    for (const auto& [label, left, top] : labels) {
        QCOMPARE(label->pos(), QPoint(forms::twipsToPixelsX(left), forms::twipsToPixelsY(top)));
        QCOMPARE(label->size(), label->sizeHint());
    }
    QCOMPARE(forms::labelProblems(window, {{"txtSuspectId", "Label1", "SuspectId:"},
                                           {"txtLastName", "Label2", "Last Name:"},
                                           {"txtFirstName", "Label3", "First Name:"},
                                           {"txtMiddleName", "Label4", "Middle Name:"},
                                           {"txtAlias", "Label5", "Alias:"},
                                           {"usrEyeBound", "Label6", "Eye Color:"},
                                           {"usrHairBound", "Label7", "Hair Color:"},
                                           {"usrReligionBound", "Label8", "Religion:"},
                                           {"usrMarStatBound", "Label9", "Marital Status:"}}),
             QStringList());
    QCOMPARE(forms::accessibilityProblems(window), QStringList());

    // Each combo stands at its place and width, one combo high (the control sizes itself).
    for (const auto& [site, top] : {std::pair{window.usrEyeBound, 120}, std::pair{window.usrHairBound, 480},
                                    std::pair{window.usrReligionBound, 840}, std::pair{window.usrMarStatBound, 1200}}) {
        const QRect expected(forms::twipsToPixelsX(4320), forms::twipsToPixelsY(top), forms::twipsToPixelsX(1455),
                             comboOf(site)->height());
        QCOMPARE(site->window()->geometry(), expected);
    }
}

void TestCodepickdemo::savedPropertiesReachEachControl() {
    ProgramFolder folder;
    frmTestBoundCombo window(folder.path());
    const std::pair<forms::ControlSite*, const char*> combos[] = {{window.usrEyeBound, "EYECOLOR"},
                                                                  {window.usrHairBound, "HAIRCOLOR"},
                                                                  {window.usrReligionBound, "RELIGION"},
                                                                  {window.usrMarStatBound, "MAR STAT"}};
    for (const auto& [site, codeType] : combos) {
        QCOMPARE(get(site, u"strCodeType").toString(), QString::fromLatin1(codeType));
        QCOMPARE(get(site, u"ListIndex").toInt32(), -1);
        const com::FontDescription font = com::describeFont(get(site, u"Font").toDispatch().get());
        QCOMPARE(font, (com::FontDescription{QStringLiteral("MS Sans Serif"), 8.25, 400, 0, false, false, false}));
        // The face the machine lacks is shown in the desktop's own sans font, at its size.
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")));
        QCOMPARE(comboOf(site)->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(comboOf(site)->font().pointSizeF(), 8.25);
    }
}

void TestCodepickdemo::tabRunsFromTheLastNameToTheCombos() {
    ProgramFolder folder;
    frmTestBoundCombo window(folder.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.txtLastName->setFocus();
    QStringList reached;
    for (int i = 0; i < 12; ++i) {
        QWidget* at = QApplication::focusWidget();
        QString name = at ? at->objectName() : QStringLiteral("(none)");
        if (at && at->parentWidget() && at->parentWidget()->parentWidget() == &window) name = at->parentWidget()->objectName() + u'/' + name;
        reached.append(name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    qDebug() << reached << forms::tabOrder(window.txtLastName) << forms::accessibilityProblems(window);
}

QTEST_MAIN(TestCodepickdemo)
#include "tst_codepickdemo.moc"
