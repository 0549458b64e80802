/*
 * Drives the demo's window as a user would, with clicks, keys and list choices, then reads the
 * database file on a separate connection to see what was stored. An edit is written when its
 * record is left or the window closes, so a typical test changes a box, moves with the buttons of
 * dtaSuspects and compares the file. Many tests start from LoadedWindow; those that need a
 * damaged, altered or locked file build the same pieces by hand, because the file must be ready
 * before Form_Load runs. Message boxes and conflict views are caught by a recorder and a responder
 * that must exist before the window loads. The expected names and numbers are those of the sample
 * database.
 */
#include "code_combo_demo/frm_test_bound_combo.h"
#include "contracts/dao/database.h"
#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"
#include "platform/com/font_object.h"
#include "platform/forms/testing/conflict_responder.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/without_file_capabilities.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace pubs;
using pubs::code_combo_demo::frmTestBoundCombo;
using pubs::forms::Navigation;

namespace {

// A program folder of the test's own holding a copy of the sample CodeValues.mdb that the build
// writes beside the programs (and so beside this test), so that what a test writes stays its own.
class ProgramFolder {
public:
    // folder_ is made before this body runs, so database() already gives a path inside an existing
    // folder.
    ProgramFolder() {
        QFile::copy(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CodeValues.mdb")),
            database());
    }
    // path() is what the window takes as its program folder; database() joins it with the same
    // file name that Form_Load uses, so a test can compare the two paths and look for them in
    // messages.
    QString path() const { return folder_.path(); }
    QString database() const { return folder_.filePath(QStringLiteral("CodeValues.mdb")); }

private:
    // Removes the folder and all it holds when it is destroyed, so a ProgramFolder has to outlive
    // the windows opened on it.
    QTemporaryDir folder_;
};

// An empty result stands for an empty file as well as for one that cannot be opened. A test that
// must tell the two apart checks separately that the file exists.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One field of one suspect as the file holds it, read on a connection of the test's own.
QVariant storedField(const QString& path, int suspectId, const QString& column) {
    dao::Database db = dao::OpenDatabase(path, true);
    // A parameter can stand for a value but not for a column, so the column's name is put into the
    // statement and only the id is passed as a parameter.
    dao::QueryDef query = db.CreateQueryDef(
        {}, QStringLiteral("SELECT %1 FROM Subject WHERE SuspectId = :id").arg(column));
    query.Parameters(QStringLiteral("id")).SetValue(suspectId);
    // A NULL in the file is expected here as an invalid QVariant, which is what a test compares
    // with to see that a field is still NULL.
    return query.OpenRecordset().Fields(0).Value();
}

// The code values of a type as the file holds them, in code-point order.
QStringList codeValues(const QString& path, const QString& codeType) {
    dao::Database db = dao::OpenDatabase(path, true);
    dao::QueryDef query = db.CreateQueryDef(
        {}, QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :type"));
    query.Parameters(QStringLiteral("type")).SetValue(codeType);
    QStringList values;
    for (dao::Recordset rows = query.OpenRecordset(); !rows.Eof(); rows.MoveNext())
        values.append(rows.Fields(0).Value().toString());
    // The query asks for no order, so the values are sorted here. QString compares by character
    // code and not by language rules: capitals come before small letters, and á comes after z.
    std::sort(values.begin(), values.end());
    return values;
}

// The control's inner combo box, found by its object name, for the tests that need real keys,
// clicks and entries. The result is null if the control has no child of that name, and the callers
// use it unchecked.
QComboBox* comboOf(forms::ControlSite* site) {
    return site->window()->findChild<QComboBox*>(QStringLiteral("cmbCodeValue"));
}

// Reads a property by name through the control's dispatch interface, as any client of the control
// would, so the answer is the control's own and not that of its inner combo box.
com::VariantValue get(forms::ControlSite* site, QStringView name) {
    return com::invoke(site->object(), name, com::InvokeKind::PropertyGet);
}

// A combo whose list was not filled gives an empty list, which the tests on unreadable files
// compare with.
QStringList listOf(forms::ControlSite* site) {
    QStringList entries;
    for (int i = 0; i < comboOf(site)->count(); ++i) entries.append(comboOf(site)->itemText(i));
    return entries;
}

// What the window shows of the current suspect: the five boxes, then the four combos.
QStringList shown(const frmTestBoundCombo& window) {
    // The order matters to the callers, which pick by position: 0 to 4 are id, last name, first
    // name, middle name and alias, and 5 to 8 are eyes, hair, religion and marital status. So
    // mid(0, 5) is the text boxes alone, and mid(0, 6) adds the eye colour.
    return {window.txtSuspectId->text(),
            window.txtLastName->text(),
            window.txtFirstName->text(),
            window.txtMiddleName->text(),
            window.txtAlias->text(),
            get(window.usrEyeBound, u"Text").toString(),
            get(window.usrHairBound, u"Text").toString(),
            get(window.usrReligionBound, u"Text").toString(),
            get(window.usrMarStatBound, u"Text").toString()};
}

// Leaving a record is what writes its pending edit, so in these tests a move is also the save, and
// the point at which a conflict comes up.
void move(frmTestBoundCombo& window, Navigation to) {
    forms::click(window.dtaSuspects->button(to));
}

// Chooses an entry from a combo's drop-down list with the mouse.
void choose(forms::ControlSite* site, const QString& entry) {
    QComboBox* combo = comboOf(site);
    const int index = combo->findText(entry);
    // A check that fails in a helper returns from the helper only: the test counts as failed, but
    // its following lines still run.
    QVERIFY2(index >= 0, qPrintable(entry));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The list opens in a window of its own, and a click sent before that window is up could miss
    // the entry.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // visualRect is given in the viewport's coordinates, so the click goes to the viewport and not
    // to the view around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(index, 0)).center());
    // Waits until the list has gone, so that the next click or key of the test reaches the window
    // and not the open list.
    QTRY_VERIFY(!view->isVisible());
}

// Replaces a combo's text key by key, each character as the key event that carries it.
void typeInto(forms::ControlSite* site, const QString& text) {
    QComboBox* combo = comboOf(site);
    combo->setFocus();
    // Selecting everything and deleting it empties the box first. On a read-only combo neither key
    // changes the text, which verifyCombosRefuseChanges relies on.
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_Backspace);
    // A line edit inserts the text an event carries, so the key code may stay unknown. That lets
    // letters such as the á and í of Bahá'í be typed without a key code for them.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Every combo refuses what the user types or chooses, and keeps showing what it showed.
void verifyCombosRefuseChanges(frmTestBoundCombo& window) {
    for (forms::ControlSite* site : {window.usrEyeBound, window.usrHairBound,
                                     window.usrReligionBound, window.usrMarStatBound}) {
        QComboBox* combo = comboOf(site);
        // Read through the control before the typing and compared after it, so the check holds
        // whatever the combo shows, an empty text included.
        const QString before = get(site, u"Text").toString();
        typeInto(site, QStringLiteral("Violet"));
        QVERIFY(combo->lineEdit()->isReadOnly());
        // Down alone would step to another entry, and Alt+Down would open the list. Both are ways
        // to change the value without typing, so a read-only line edit is not enough.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(get(site, u"Text").toString(), before);
    }
}

// A loaded window on the test's own copy of the sample, shown. Its conflict views are
// cancelled unless a test queues other answers.
struct LoadedWindow {
    // The order of these members counts. The window is made from folder.path(), and the recorder
    // and responder have to be there before Form_Load can show anything. Members are destroyed in
    // reverse, so the window goes first and the folder with its database last.
    ProgramFolder folder;
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    frmTestBoundCombo window{folder.path()};

    LoadedWindow() {
        // Loading comes before showing, as in the program itself. No message is expected on the
        // plain sample, but that is left to the tests to check.
        window.Form_Load();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

// Codepickdemo's window through its class, with Codepick's real control library loaded by ProgID
// from the build tree's registry, on copies of the sample database.
class TestCodepickdemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order they are declared. A slot whose name ends in _data
    // fills a table, and the slot of the same name without the ending then runs once for each of
    // its rows.
    void laidOutAsItsStoredForm();
    void savedPropertiesReachEachControl();
    void withoutCodepickRegisteredTheWindowIsNotMade();
    void showsTheFirstSuspectAndTheListsInOrder();
    void suspectIdShowsButTakesNoFocus();
    void chosenEntryIsStoredInTheRecordLeft();
    void typedValueIsStoredInTheRecordLeft();
    void apostrophesAndAccentsRoundTrip();
    void closingStoresTheChangedSuspect();
    void aChangeByAnotherProgramIsKept();
    void escapeAfterAConflictShowsTheStoredSuspect();
    void conflictViewDecides_data();
    void conflictViewDecides();
    void fileProblemsAreReportedAndNothingIsWritten_data();
    void fileProblemsAreReportedAndNothingIsWritten();
    void aListThatCannotBeReadLeavesTheOthers();
    void whatCannotBeStoredCannotBeTyped_data();
    void whatCannotBeStoredCannotBeTyped();
    // This name is also passed to the child process that the test starts, and is looked for in its
    // output, so renaming the slot means changing those strings too.
    void readOnlyFileIsBrowsedAndNotWritten();
};

void TestCodepickdemo::laidOutAsItsStoredForm() {
    ProgramFolder folder;
    // Form_Load is not called: the layout comes from the constructor alone, so no database is
    // opened and the combos have no entries that could widen them.
    frmTestBoundCombo window(folder.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.objectName(), QStringLiteral("frmTestBoundCombo"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Test Bound Control"));
    // The client area of the form, or wider where the combos need it (below).
    QCOMPARE(window.height(), forms::twipsToPixelsY(2820));
    QVERIFY(window.width() >= forms::twipsToPixelsX(6930));
    // Each row gives left, top, width and height in twips; the boxes stand 360 apart, 24 pixels at
    // 96 dots an inch. The helper returns a list of problems, so comparing it with an empty list
    // prints what is wrong when the check fails.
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
        // A label that sizes itself to its caption has exactly the size Qt proposes for its text,
        // whatever the font of the machine.
        QCOMPARE(label->size(), label->sizeHint());
    }
    // Each row pairs a box with its label and the caption expected on it. The constructor ties the
    // two together from the buddy names in the stored form.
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

    // Each combo stands at its place's top, one combo high (the control sizes itself), in one
    // column: at its place's left, or just so far right of it that it stays clear of the
    // captions beside it ("Marital Status:" is wider in this font than in the form's). It is
    // as wide as its place, or wider where an entry needs it, and the window takes it in.
    int captionsEnd = 0;
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the first free
    // pixel beyond the caption.
    for (const QLabel* caption : {window.Label6, window.Label7, window.Label8, window.Label9})
        captionsEnd = std::max(captionsEnd, caption->geometry().right() + 1);
    // At 96 dots an inch 4320 twips are pixel 288. If the widest caption ended at 280, the combos
    // would stay at 288; if it ended at 300, all four would start at 302, since they share one
    // column.
    const int column = std::max(forms::twipsToPixelsX(4320), captionsEnd + 2);
    for (const auto& [site, top] :
         {std::pair{window.usrEyeBound, 120}, std::pair{window.usrHairBound, 480},
          std::pair{window.usrReligionBound, 840}, std::pair{window.usrMarStatBound, 1200}}) {
        const QRect place = site->window()->geometry();
        QCOMPARE(place.topLeft(), QPoint(column, forms::twipsToPixelsY(top)));
        QCOMPARE(place.height(), comboOf(site)->height());
        QVERIFY(place.width() >= forms::twipsToPixelsX(1455));
        // right() is the last pixel of the combo, so it has to be smaller than the window's width
        // for the combo to lie wholly inside.
        QVERIFY(place.right() < window.width());
    }
    QCOMPARE(forms::clippedTexts(window), QStringList());

    // Made wider, the boxes and the combos share the room.
    QCOMPARE(forms::followProblems(window, {300, 200},
                                   {{"txtAlias", {.right = 0.5}},
                                    {"Label9", {.left = 0.5, .right = 0.5}},
                                    {"usrMarStatBound", {.left = 0.5, .right = 1}},
                                    {"dtaSuspects", {.right = 0.5}}}),
             QStringList());
}

void TestCodepickdemo::savedPropertiesReachEachControl() {
    ProgramFolder folder;
    // The window is not loaded, so what the controls report below can only come from the saved
    // properties that the constructor hands them.
    frmTestBoundCombo window(folder.path());
    const std::pair<forms::ControlSite*, const char*> combos[] = {
        {window.usrEyeBound, "EYECOLOR"},
        {window.usrHairBound, "HAIRCOLOR"},
        {window.usrReligionBound, "RELIGION"},
        {window.usrMarStatBound, "MAR STAT"}};
    for (const auto& [site, codeType] : combos) {
        QCOMPARE(get(site, u"strCodeType").toString(), QString::fromLatin1(codeType));
        // With no list and no record yet, no entry is chosen, which the control reports as -1.
        QCOMPARE(get(site, u"ListIndex").toInt32(), -1);
        // Font is an object and not a plain value, so the property gives a dispatch pointer, whose
        // members are then read into a description that can be compared.
        const com::FontDescription font = com::describeFont(get(site, u"Font").toDispatch().get());
        QCOMPARE(font, (com::FontDescription{QStringLiteral("MS Sans Serif"), 8.25, 400, 0, false,
                                             false, false}));
        // The face the machine lacks is shown in the desktop's own sans font, at its size.
        QVERIFY(!QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")));
        QCOMPARE(comboOf(site)->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(comboOf(site)->font().pointSizeF(), 8.25);
    }
}

// The control comes through the component runtime by its ProgID, from the registry, as the
// program gets it: a registry without Codepick makes the window fail with the runtime's error.
void TestCodepickdemo::withoutCodepickRegisteredTheWindowIsNotMade() {
    QTemporaryDir home;
    QFile empty(home.filePath(QStringLiteral("registry.ini")));
    // Opening for writing and closing again leaves an empty file: a registry that exists but names
    // no control.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Has to be set before the window is made, since the constructor is what asks the runtime for
    // the control. It changes the environment of the whole test process.
    qputenv("PUBS_COM_REGISTRY", QFile::encodeName(empty.fileName()));
    ProgramFolder folder;
    try {
        frmTestBoundCombo window(folder.path());
        // Unset before QFAIL, which returns from the test at once. Left in place, the variable
        // would keep later tests from finding the control, so the catch block clears it first as
        // well.
        qunsetenv("PUBS_COM_REGISTRY");
        QFAIL("the window was made without its control");
    } catch (const com::ComError& error) {
        qunsetenv("PUBS_COM_REGISTRY");
        QVERIFY2(error.description().contains(QStringLiteral("Codepick.ctlBoundCombo")),
                 qPrintable(error.description()));
    }
}

void TestCodepickdemo::showsTheFirstSuspectAndTheListsInOrder() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    // No message at all means that the database opened, could be written, and gave all four lists.
    QCOMPARE(loaded.messages.requests().size(), 0);
    QCOMPARE(window.dtaSuspects->caption(), QStringLiteral("Criminal Suspects"));
    QCOMPARE(window.dtaSuspects->DatabaseName(), loaded.folder.database());
    // The nine texts of suspect 1, in the order that shown() gives them: five from text boxes and
    // four from combos.
    QCOMPARE(shown(window), (QStringList{"1", "Abbott", "Clara", "June", "The Librarian", "Grey",
                                         "Grey", "Protestant", "Widowed"}));
    const std::pair<forms::ControlSite*, const char*> combos[] = {
        {window.usrEyeBound, "EYECOLOR"},
        {window.usrHairBound, "HAIRCOLOR"},
        {window.usrReligionBound, "RELIGION"},
        {window.usrMarStatBound, "MAR STAT"}};
    for (const auto& [site, codeType] : combos) {
        const QStringList expected =
            codeValues(loaded.folder.database(), QString::fromLatin1(codeType));
        // Without this, two empty lists would compare as equal and the test would pass with
        // nothing read.
        QVERIFY(expected.size() > 5);
        QCOMPARE(listOf(site), expected);
    }
    // Pins the start of one list by hand, apart from the sorting in codeValues, and shows that
    // accents and the apostrophe arrive whole.
    QCOMPARE(listOf(window.usrReligionBound).first(), QStringLiteral("Bahá'í"));
}

void TestCodepickdemo::suspectIdShowsButTakesNoFocus() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    window.activateWindow();
    // Keyboard focus is only given within the active window, so the focus checks below would fail
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.txtSuspectId->text(), QStringLiteral("1"));
    // The box is disabled in the stored form. A click and a direct setFocus are both tried, as
    // neither may give it the focus.
    QTest::mouseClick(window.txtSuspectId, Qt::LeftButton);
    window.txtSuspectId->setFocus();
    QVERIFY(!window.txtSuspectId->hasFocus());

    // Tab runs from the last name through the alias to the four combos, and round again.
    window.txtLastName->setFocus();
    // The list ends with the box the walk started from, which proves that the chain closes.
    // Neither the disabled id box nor the data control is a stop in it.
    const QList<QWidget*> expected = {window.txtFirstName,
                                      window.txtMiddleName,
                                      window.txtAlias,
                                      comboOf(window.usrEyeBound),
                                      comboOf(window.usrHairBound),
                                      comboOf(window.usrReligionBound),
                                      comboOf(window.usrMarStatBound),
                                      window.txtLastName};
    for (QWidget* next : expected) {
        // The key goes to whatever holds the focus, so every step starts where the last one ended,
        // and a wrong stop shows at its own place in the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), comboOf(window.usrMarStatBound));
}

void TestCodepickdemo::chosenEntryIsStoredInTheRecordLeft() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    // Two fields of one record are changed before the move, so a single write has to store both.
    choose(window.usrEyeBound, QStringLiteral("Hazel"));
    choose(window.usrMarStatBound, QStringLiteral("Civil partnership"));
    move(window, Navigation::Next);
    // Seeing the second suspect shows that the move went through. A refused write would have kept
    // the window on the first.
    QCOMPARE(window.txtLastName->text(), QStringLiteral("Bianchi"));
    QCOMPARE(loaded.messages.requests().size(), 0);
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("EyeColor")),
             QVariant(QStringLiteral("Hazel")));
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("MaritalStatus")),
             QVariant(QStringLiteral("Civil partnership")));
    // What was not changed stays as it was, NULL included.
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("HairClr")),
             QVariant(QStringLiteral("Grey")));
    QCOMPARE(storedField(loaded.folder.database(), 2, QStringLiteral("MiddleName")), QVariant());
    move(window, Navigation::Previous);
    // Coming back to the record shows the stored value, not one left over in the combo.
    QCOMPARE(get(window.usrEyeBound, u"Text").toString(), QStringLiteral("Hazel"));
}

void TestCodepickdemo::typedValueIsStoredInTheRecordLeft() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    // Works on the last record and leaves it by going to the first, so that storing does not
    // depend on the Next button.
    move(window, Navigation::Last);
    QCOMPARE(window.txtSuspectId->text(), QStringLiteral("12"));
    // The list offers choices but does not limit the field: a text that matches no entry is stored
    // as it was typed.
    typeInto(window.usrHairBound, QStringLiteral("Violet"));  // in no list
    move(window, Navigation::First);
    QCOMPARE(window.txtSuspectId->text(), QStringLiteral("1"));
    QCOMPARE(loaded.messages.requests().size(), 0);
    QCOMPARE(storedField(loaded.folder.database(), 12, QStringLiteral("HairClr")),
             QVariant(QStringLiteral("Violet")));
    // The combo beside the changed one must not have written anything to its own field.
    QCOMPARE(storedField(loaded.folder.database(), 12, QStringLiteral("EyeColor")),
             QVariant(QStringLiteral("Hazel")));
}

void TestCodepickdemo::apostrophesAndAccentsRoundTrip() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    // Two moves lead from suspect 1 to suspect 3, whose name already holds an apostrophe.
    move(window, Navigation::Next);
    move(window, Navigation::Next);
    QCOMPARE(window.txtLastName->text(), QStringLiteral("O'Rourke"));
    forms::retype(window.txtLastName, QStringLiteral("O'Rourke-Ñúñez"));
    // Quotes, a semicolon and a comment mark would end or extend a statement that values were
    // pasted into. Here they have to be stored and read back character for character.
    forms::retype(window.txtAlias, QStringLiteral("L'Éclair \"Ω\"; DROP TABLE Subject;--"));
    typeInto(window.usrReligionBound, QStringLiteral("Bahá'í"));
    move(window, Navigation::Next);
    QCOMPARE(loaded.messages.requests().size(), 0);
    const QString file = loaded.folder.database();
    QCOMPARE(storedField(file, 3, QStringLiteral("LastName")),
             QVariant(QStringLiteral("O'Rourke-Ñúñez")));
    QCOMPARE(storedField(file, 3, QStringLiteral("Alias")),
             QVariant(QStringLiteral("L'Éclair \"Ω\"; DROP TABLE Subject;--")));
    QCOMPARE(storedField(file, 3, QStringLiteral("Religion")), QVariant(QStringLiteral("Bahá'í")));
    move(window, Navigation::Previous);
    QCOMPARE(shown(window).mid(1, 4), (QStringList{"O'Rourke-Ñúñez", "Declan", "Patrick",
                                                   "L'Éclair \"Ω\"; DROP TABLE Subject;--"}));
    QCOMPARE(get(window.usrReligionBound, u"Text").toString(), QStringLiteral("Bahá'í"));
    // Bahá'í is the first entry of the religion list, so the combo has to find it at index 0 and
    // not treat it as a text outside the list, although it was typed and not chosen.
    QCOMPARE(comboOf(window.usrReligionBound)->currentIndex(), 0);  // the entry of that text
}

void TestCodepickdemo::closingStoresTheChangedSuspect() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    forms::retype(window.txtAlias, QStringLiteral("Owl"));
    // No move is made: closing the window is the only thing here that can write the edit.
    window.close();
    QCOMPARE(loaded.messages.requests().size(), 0);
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("Alias")),
             QVariant(QStringLiteral("Owl")));
    // The database went with the window; the combos hold a closed one.
    QVERIFY_THROWS_EXCEPTION(sql::Error, window.dtaSuspects->Database().Updatable());
}

// Another program changes the shown suspect: the user's edit is refused on the move, said so,
// and kept for the user to see; the other program's change stands.
void TestCodepickdemo::aChangeByAnotherProgramIsKept() {
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    // The temporary database object closes its connection at the end of the statement. The window
    // has already read suspect 1, so its copy of the row is now out of date.
    dao::OpenDatabase(loaded.folder.database())
        .Execute(QStringLiteral("UPDATE Subject SET LastName = 'Abbot' WHERE SuspectId = 1"));
    // The user edits another field than the one changed in the file. The write is refused all the
    // same, because the row as a whole is compared with what was read.
    forms::retype(window.txtAlias, QStringLiteral("Owl"));
    move(window, Navigation::Next);
    // The refusal is shown in the conflict view only and not in a message box as well.
    QVERIFY(loaded.messages.requests().isEmpty());
    QCOMPARE(loaded.conflicts.shown().size(), 1);
    QVERIFY(loaded.conflicts.shown().first().refusal.contains(QStringLiteral("changed since it was last read")));
    // Still suspect 1, with the last name as it was first read and the alias as typed: the
    // cancelled view neither reads the row again nor drops the edit.
    QCOMPARE(shown(window).mid(0, 5), (QStringList{"1", "Abbott", "Clara", "June", "Owl"}));
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("LastName")),
             QVariant(QStringLiteral("Abbot")));
    QCOMPARE(storedField(loaded.folder.database(), 1, QStringLiteral("Alias")),
             QVariant(QStringLiteral("The Librarian")));
}

// Two instances on one file: the one that writes second is refused, and cancels the conflict
// view; Escape shows what the first stored, and its next change is written.
void TestCodepickdemo::escapeAfterAConflictShowsTheStoredSuspect() {
    ProgramFolder folder;
    forms::MessageRecorder messages;
    forms::ConflictResponder conflicts;
    frmTestBoundCombo first(folder.path());
    frmTestBoundCombo second(folder.path());
    // Both windows load before either writes, so both hold suspect 1 with grey eyes.
    for (frmTestBoundCombo* window : {&first, &second}) {
        window->Form_Load();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    choose(first.usrEyeBound, QStringLiteral("Blue"));
    move(first, Navigation::Next);
    // The second window is not told of the change. The Grey it still shows is what its own write
    // will be checked against, and that is why the write gets refused.
    QCOMPARE(get(second.usrEyeBound, u"Text").toString(), QStringLiteral("Grey"));

    second.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&second));
    choose(second.usrEyeBound, QStringLiteral("Green"));
    move(second, Navigation::Next);
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(conflicts.shown().first().refusal,
             QStringLiteral("Row cannot be located for updating. Some values may have been changed since "
                            "it was last read."));
    // The line gives the caption, the value as read, as typed and as stored now: the window read
    // Grey, the user chose Green and the first window stored Blue.
    QCOMPARE(conflicts.linesOf(QStringLiteral("Eye Color")),
             (QList<QStringList>{{"Eye Color", "Grey", "Green", "Blue"}}));
    QCOMPARE(shown(second).mid(0, 6),
             (QStringList{"1", "Abbott", "Clara", "June", "The Librarian", "Green"}));

    // Escape drops the edit and shows the row as it now stands in the file, so Green gives way to
    // Blue.
    QTest::keyClick(comboOf(second.usrEyeBound), Qt::Key_Escape);
    QCOMPARE(shown(second).mid(0, 6),
             (QStringList{"1", "Abbott", "Clara", "June", "The Librarian", "Blue"}));
    forms::retype(second.txtAlias, QStringLiteral("Owl"));
    move(second, Navigation::Next);
    // Still one view: after Escape the window works from the current row, so the next write fits
    // what is stored and goes through.
    QCOMPARE(conflicts.shown().size(), 1);
    QCOMPARE(second.txtSuspectId->text(), QStringLiteral("2"));
    QCOMPARE(storedField(folder.database(), 1, QStringLiteral("EyeColor")),
             QVariant(QStringLiteral("Blue")));
    QCOMPARE(storedField(folder.database(), 1, QStringLiteral("Alias")),
             QVariant(QStringLiteral("Owl")));

    // Refused as the window closes, the change shows in the conflict view, cancelled: the
    // window goes all the same.
    forms::retype(first.txtAlias, QStringLiteral("Wren"));
    // Both windows have moved on to suspect 2 by now. The first one stores Wren there while the
    // second still holds the alias it read, Fingers, so the write on closing is bound to be
    // refused.
    move(first, Navigation::Previous);
    forms::retype(second.txtAlias, QStringLiteral("Lark"));
    second.close();
    QVERIFY(messages.requests().isEmpty());
    // The responder keeps the lines of earlier views too, so only the last one belongs to this
    // refusal: Fingers as read, Lark as typed, Wren as stored.
    QCOMPARE(conflicts.linesOf(QStringLiteral("Alias")).last(), (QStringList{"Alias", "Fingers", "Lark", "Wren"}));
    QVERIFY(!second.isVisible());
    QCOMPARE(storedField(folder.database(), 2, QStringLiteral("Alias")),
             QVariant(QStringLiteral("Wren")));
}

// Another program changes or deletes the first suspect while the user changes its alias to Owl;
// the move to the next suspect writes the record left, which is refused, and the conflict view
// shows the alias as read, as typed and as stored now. Each view takes the next answer; the
// third change, while the view is up, sets the alias to Third.
void TestCodepickdemo::conflictViewDecides_data() {
    QTest::addColumn<QString>("theirs");  // a statement on suspect 1
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QStringList>>("views");
    QTest::addColumn<QStringList>("stored");  // the last name and alias at the end
    QTest::addColumn<QStringList>("boxes");   // the suspect shown: id, last name and alias
    QTest::addColumn<bool>("pending");
    const QString theirAlias = QStringLiteral("UPDATE Subject SET Alias = 'Theirs' WHERE SuspectId = 1");
    // The alias line that the view shows in most rows: caption, as read, as typed, as stored.
    const QStringList theirs{"Alias", "The Librarian", "Owl", "Theirs"};
    QTest::newRow("keep mine over their alias")
        << theirAlias << QStringList{"keep"} << QList<QStringList>{theirs} << QStringList{"Abbott", "Owl"}
        << QStringList{"1", "Abbott", "Owl"} << false;
    // The alias in the file is untouched, so it is the same as read and as stored. Keeping the
    // user's edit writes the alias alone, and so the other program's Abbot survives beside Owl.
    QTest::newRow("keep mine over their last name")
        << QStringLiteral("UPDATE Subject SET LastName = 'Abbot' WHERE SuspectId = 1") << QStringList{"keep"}
        << QList<QStringList>{{"Alias", "The Librarian", "Owl", "The Librarian"}} << QStringList{"Abbot", "Owl"}
        << QStringList{"1", "Abbot", "Owl"} << false;
    // The first answer is overtaken by the third change, so the write is refused again. The second
    // view takes Theirs as the value read, since that is what the first one showed, and Third as
    // the value stored; the second answer then writes Owl.
    QTest::newRow("keep mine after a third change")
        << theirAlias << QStringList{"keep after a third change", "keep"}
        << QList<QStringList>{theirs, {"Alias", "Theirs", "Owl", "Third"}} << QStringList{"Abbott", "Owl"}
        << QStringList{"1", "Abbott", "Owl"} << false;
    QTest::newRow("take theirs") << theirAlias << QStringList{"take"} << QList<QStringList>{theirs}
                                 << QStringList{"Abbott", "Theirs"} << QStringList{"1", "Abbott", "Theirs"} << false;
    // The only row that leaves the edit pending: the file keeps Theirs, while the box goes on
    // showing Owl.
    QTest::newRow("cancel") << theirAlias << QStringList{"cancel"} << QList<QStringList>{theirs}
                            << QStringList{"Abbott", "Theirs"} << QStringList{"1", "Abbott", "Owl"} << true;
    // With the row gone there is nothing to go back to, so the window ends on suspect 2 and the
    // query for suspect 1 finds no row, which is the empty list.
    QTest::newRow("take theirs of a deleted suspect")
        << QStringLiteral("DELETE FROM Subject WHERE SuspectId = 1") << QStringList{"take"}
        << QList<QStringList>{{"Alias", "The Librarian", "Owl", "(deleted)"}} << QStringList{}
        << QStringList{"2", "Bianchi", "Fingers"} << false;
}

void TestCodepickdemo::conflictViewDecides() {
    QFETCH(QString, theirs);
    QFETCH(QStringList, answers);
    QFETCH(QList<QStringList>, views);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, boxes);
    QFETCH(bool, pending);
    LoadedWindow loaded;
    frmTestBoundCombo& window = loaded.window;
    const QString file = loaded.folder.database();
    // Opens the file anew on each call, so it sees what has been stored by then and not what the
    // window holds. A deleted suspect gives an empty list.
    const auto storedNow = [&] {
        dao::Recordset first = dao::OpenDatabase(file, true).OpenRecordset(
            QStringLiteral("SELECT LastName, Alias FROM Subject WHERE SuspectId = 1"), dao::dbOpenSnapshot);
        return first.Eof() ? QStringList()
                           : QStringList{first.Fields(0).Value().toString(), first.Fields(1).Value().toString()};
    };
    // Collects the alias in the file while a view waits for its answer. value(1) gives an empty
    // text for a deleted suspect, where indexing an empty list would be an error.
    QStringList storedWhileAsked;
    loaded.conflicts.queueAnswers(
        answers,
        [&] { dao::OpenDatabase(file).Execute(QStringLiteral("UPDATE Subject SET Alias = 'Third' WHERE SuspectId = 1")); },
        [&] { storedWhileAsked.append(storedNow().value(1)); });
    forms::retype(window.txtAlias, QStringLiteral("Owl"));
    // Runs after the user's edit has begun but before the move, so the write that the move sets
    // off meets a changed or deleted row.
    dao::OpenDatabase(file).Execute(theirs);

    move(window, Navigation::Next);
    QVERIFY2(loaded.messages.requests().isEmpty(), qPrintable(loaded.messages.requests().value(0).text));
    // Compares the alias line of every view in turn, and so also how many views there were.
    QCOMPARE(loaded.conflicts.linesOf(QStringLiteral("Alias")), views);
    // The user's value must not reach the file before the user has decided.
    QVERIFY(!storedWhileAsked.contains(QStringLiteral("Owl")));
    QCOMPARE(storedNow(), stored);
    const QStringList suspect = shown(window);
    // Positions 0, 1 and 4 of shown() are the id, the last name and the alias. Where suspect 1
    // still exists the window stays on it, even when the conflict was settled: the move itself is
    // not carried out.
    QCOMPARE((QStringList{suspect[0], suspect[1], suspect[4]}), boxes);
    QCOMPARE(window.dtaSuspects->recordSource()->editMode() == forms::RowEditMode::Editing, pending);
}

void TestCodepickdemo::fileProblemsAreReportedAndNothingIsWritten_data() {
    QTest::addColumn<QByteArray>("contents");  // empty with "missing" set: no file at all
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("change");  // a statement run on the sample, or empty
    QTest::addColumn<QString>("cause");   // what the message says is wrong

    QTest::newRow("missing") << QByteArray() << true << QString()
                             << "Could not find the database file";
    QTest::newRow("empty") << QByteArray() << false << QString()
                           << "is empty: it holds no database";
    QTest::newRow("text") << QByteArray("SuspectId;LastName\n1;Abbott\n") << false << QString()
                          << "is not a database the suite can open";
    // The length is given because the bytes hold zeros, at which a plain C string would end: 4
    // bytes, 15 letters and spaces, and a closing zero make 20. The padding makes the file larger
    // than its header alone.
    QTest::newRow("Jet") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) +
                                QByteArray(2048, '\0')
                         << false << QString() << "is a Jet database file";
    QTest::newRow("ACE") << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) +
                                QByteArray(4096, '\0')
                         << false << QString() << "is an ACE database file";
    // A sound database that lacks something the window needs, unlike the rows above: it opens, and
    // the trouble only shows when the suspects are read.
    QTest::newRow("no Subject") << QByteArray() << false << "DROP TABLE Subject"
                                << "no such table: Subject";
    QTest::newRow("no Alias") << QByteArray() << false << "ALTER TABLE Subject DROP COLUMN Alias"
                              << "the recordset has no field 'Alias'";
}

void TestCodepickdemo::fileProblemsAreReportedAndNothingIsWritten() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, missing);
    QFETCH(QString, change);
    QFETCH(QString, cause);
    ProgramFolder folder;
    // Either the sample is altered by a statement, or it is taken away and, unless it is to be
    // missing, replaced by the row's bytes.
    if (!change.isEmpty()) {
        dao::OpenDatabase(folder.database()).Execute(change);
    } else {
        QFile::remove(folder.database());
        if (!missing) {
            QFile file(folder.database());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
    }
    // The local variable hides the function of the same name, hence the leading colons. For an
    // altered sample the bytes are read back from the file, after the statement and before the
    // window can touch it.
    const QByteArray before =
        contents.isEmpty() && !missing ? ::contents(folder.database()) : contents;

    forms::MessageRecorder messages;
    frmTestBoundCombo window(folder.path());
    window.Form_Load();
    window.show();
    // One fault gives one message: after it Form_Load returns, so the four combos do not each add
    // a complaint.
    QCOMPARE(messages.requests().size(), 1);
    const QString text = messages.requests().first().text;
    QVERIFY2(text.contains(folder.database()), qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    QCOMPARE(messages.requests().first().icon, forms::Icon::Warning);

    // The window stays, with nothing bound and nothing to move to.
    QVERIFY(window.isVisible());
    // Nine empty texts, one for each box and combo that shown() reads.
    QCOMPARE(shown(window), QStringList(9));
    QVERIFY(window.txtLastName->isReadOnly());
    QVERIFY(!window.dtaSuspects->button(Navigation::Next)->isEnabled());
    for (forms::ControlSite* combo :
         {window.usrEyeBound, window.usrHairBound, window.usrReligionBound, window.usrMarStatBound})
        QCOMPARE(listOf(combo), QStringList());
    // Typing is tried as well as asking for the read-only state, since what counts is that nothing
    // can be entered that could not be stored.
    QTest::keyClicks(window.txtLastName, QStringLiteral("typed"));
    QCOMPARE(window.txtLastName->text(), QString());
    window.close();

    // A missing file has to stay missing: looking for the database must not create one.
    QCOMPARE(QFileInfo::exists(folder.database()), !missing);
    QCOMPARE(::contents(folder.database()), before);
    // A journal beside the file would be the trace of a write that was begun.
    QVERIFY(!QFileInfo::exists(folder.database() + QStringLiteral("-journal")));
}

// A list whose rows the engine cannot read (here: RELIGION's, through a view that fails on them)
// is reported; the suspects and the other three lists are shown.
void TestCodepickdemo::aListThatCannotBeReadLeavesTheOthers() {
    ProgramFolder folder;
    {
        // The inner block closes this connection before the window opens the file.
        dao::Database db = dao::OpenDatabase(folder.database());
        db.Execute(QStringLiteral("ALTER TABLE Code10 RENAME TO Code10Rows"));
        // -9223372036854775807 - 1 is the smallest 64-bit integer, and its positive counterpart
        // does not fit in 64 bits, so abs() fails with an overflow. CASE only evaluates it for
        // RELIGION rows, so the other code types read through the view as usual.
        db.Execute(QStringLiteral(
            "CREATE VIEW Code10 AS SELECT CodeType10, CASE WHEN CodeType10 = 'RELIGION' THEN "
            "abs(-9223372036854775807 - 1) ELSE CodeValue10 END AS CodeValue10 FROM Code10Rows"));
    }
    forms::MessageRecorder messages;
    frmTestBoundCombo window(folder.path());
    window.Form_Load();
    QCOMPARE(messages.requests().size(), 1);
    const QString text = messages.requests().first().text;
    QVERIFY2(text.startsWith(folder.database()), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("The Religion list cannot be read: ")), qPrintable(text));
    // Only the list that failed may be named; Eye Color stands for those that were read.
    QVERIFY2(!text.contains(QStringLiteral("Eye Color")), qPrintable(text));
    QCOMPARE(window.txtLastName->text(), QStringLiteral("Abbott"));
    QCOMPARE(listOf(window.usrEyeBound), codeValues(folder.database(), QStringLiteral("EYECOLOR")));
    QCOMPARE(listOf(window.usrMarStatBound),
             codeValues(folder.database(), QStringLiteral("MAR STAT")));
    QCOMPARE(listOf(window.usrReligionBound), QStringList());
    // The shown text comes from the suspect's own field and not from the list, so it is there
    // although the list is empty.
    QCOMPARE(get(window.usrReligionBound, u"Text").toString(), QStringLiteral("Protestant"));
}

void TestCodepickdemo::whatCannotBeStoredCannotBeTyped_data() {
    QTest::addColumn<QStringList>("change");  // statements run on the sample; none: no file
    QTest::addColumn<QString>("message");
    QTest::newRow("no file, nothing bound") << QStringList() << "Could not find the database file";
    // CREATE TABLE AS copies the rows but not the primary key. Dropping the old table and renaming
    // the copy leaves a Subject with the same suspects and no key.
    QTest::newRow("a table without a key")
        << QStringList{"CREATE TABLE Suspects AS SELECT * FROM Subject", "DROP TABLE Subject",
                       "ALTER TABLE Suspects RENAME TO Subject"}
        << "The table Subject has no primary key, so its rows cannot be updated. The suspects "
           "can be browsed but not changed.";
}

// A read-only file, below, is the third such case.
void TestCodepickdemo::whatCannotBeStoredCannotBeTyped() {
    QFETCH(QStringList, change);
    QFETCH(QString, message);
    ProgramFolder folder;
    if (change.isEmpty()) {
        QFile::remove(folder.database());
    } else {
        // Belongs to the else block, so the connection is closed before the bytes are read for
        // comparison and the window opens the file.
        dao::Database db = dao::OpenDatabase(folder.database());
        for (const QString& statement : change) db.Execute(statement);
    }
    const QByteArray before = contents(folder.database());
    forms::MessageRecorder messages;
    frmTestBoundCombo window(folder.path());
    window.Form_Load();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY2(messages.requests().first().text.contains(folder.database()),
             qPrintable(messages.requests().first().text));
    QVERIFY2(messages.requests().first().text.contains(message),
             qPrintable(messages.requests().first().text));

    // Taken before any attempt to change something, so it serves for both cases: nine empty texts
    // without a file, the first suspect without a key.
    const QStringList shownFirst = shown(window);
    verifyCombosRefuseChanges(window);
    QVERIFY(window.txtLastName->isReadOnly());
    // Leaving the record would write a pending edit, and coming back shows the record as read.
    // With no file there is nowhere to go, and the texts stay empty.
    move(window, Navigation::Next);
    move(window, Navigation::Previous);
    QCOMPARE(shown(window), shownFirst);
    window.close();
    // Still the one message from loading: refused typing, the moves and closing pass without
    // another.
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(contents(folder.database()), before);
}

// Run by a user who cannot write the file's folder (root writes anywhere, so then as nobody):
// the test runs itself in a child process on a folder it has made read-only.
void TestCodepickdemo::readOnlyFileIsBrowsedAndNotWritten() {
    // The variable is set only for the child process, which takes this branch; the parent goes on
    // below it and prepares the folder.
    if (const QString folder = qEnvironmentVariable("PUBS_TEST_READ_ONLY_FOLDER");
        !folder.isEmpty()) {
        forms::MessageRecorder messages;
        frmTestBoundCombo window(folder);
        window.Form_Load();
        window.show();
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(
            messages.requests().first().text,
            QDir(folder).filePath(QStringLiteral("CodeValues.mdb")) +
                QStringLiteral(
                    " is open for reading only: the file cannot be written. The suspects can be "
                    "browsed but not changed."));
        // The lists are read as usual: only writing is refused, not reading.
        QCOMPARE(listOf(window.usrEyeBound).size(), 6);
        QVERIFY(window.txtLastName->isReadOnly());
        QTest::keyClicks(window.txtLastName, QStringLiteral("x"));
        verifyCombosRefuseChanges(window);
        // Moving works on a read-only file, and it asks for no write although keys were typed,
        // because none of them was accepted.
        move(window, Navigation::Next);
        QCOMPARE(shown(window).mid(0, 2), (QStringList{"2", "Bianchi"}));
        move(window, Navigation::Previous);
        QCOMPARE(shown(window).mid(0, 2), (QStringList{"1", "Abbott"}));
        QCOMPARE(get(window.usrEyeBound, u"Text").toString(), QStringLiteral("Grey"));
        QCOMPARE(messages.requests().size(), 1);
        // Without this return the child would go on to prepare a folder and start a child of its
        // own.
        return;
    }
    ProgramFolder folder;
    const QByteArray before = contents(folder.database());
    const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // A folder needs the execute permission for the files in it to be reached at all, so it is
    // kept while the write permission goes.
    const auto searchable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The file's permissions are changed while the folder is still writable. Locking the folder
    // too keeps new files, such as a journal, from being made beside the database.
    QFile::setPermissions(folder.database(), readable);
    QFile::setPermissions(folder.path(), readable | searchable);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PUBS_TEST_READ_ONLY_FOLDER"), folder.path());
    child.setProcessEnvironment(env);
    // Has to be set up before start(), as it decides the rights the child runs with.
    testing::withoutFileCapabilities(child);
    // The same test program with this one test as its argument, so the child runs nothing else.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("readOnlyFileIsBrowsedAndNotWritten")});
    QVERIFY(child.waitForFinished(60'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The temporary folder can only be emptied and removed when it is writable, so the permission
    // comes back before the checks on the child's result, any of which may end the test.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
    // A test that was skipped also ends with exit code 0, so the PASS line is needed as proof that
    // the child ran its checks to the end.
    QVERIFY2(output.contains(
                 QStringLiteral("PASS   : TestCodepickdemo::readOnlyFileIsBrowsedAndNotWritten()")),
             qPrintable(output));
    QCOMPARE(contents(folder.database()), before);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestCodepickdemo)
#include "tst_codepickdemo.moc"
