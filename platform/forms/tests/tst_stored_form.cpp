/*
 * Checks readStoredForm, which turns the text of a form into a StoredForm or throws a
 * StoredFormError, along with propertyBagOf and the lookup by name and kind. The tests work from
 * one sample, kForm, whose positions matter: controls are fetched by index, and refusal messages
 * name lines counted from 1 with blank lines included. Many refusal rows change one thing in the
 * sample through withLine. A line added to kForm or removed from it therefore shifts expected line
 * numbers and can change which control an appended setting belongs to.
 */
#include "platform/forms/stored_form.h"

#include <QtTest>

using namespace pubs;
using namespace pubs::forms;

namespace {

// A form with one control of each kind, bound and labelled, as the programs store them.
const char kForm[] =
    "form frmSample   # a comment\n"
    "caption = \"Sample \\\"quoted\\\" \\\\ form\"\n"
    "clientsize = 6930, 2820\n"
    "startupposition = 3\n"
    "font = font(\"MS Sans Serif\", 8.25, 400, 0)\n"
    "\n"
    "label Label1\n"
    "caption = \"Eye Color:\"\n"
    "place = 120, 120, 720, 195\n"
    "autosize = true\n"
    "tabindex = 0\n"
    "buddy = usrEye\n"
    "\n"
    "textbox txtName\n"
    "place = 1440, -120, 1455, 285   # left, top, width, height\n"
    "tabindex = 1\n"
    "enabled = false\n"
    "datasource = dtaSample\n"
    "datafield = \"Last Name\"\n"
    "\n"
    "control usrEye Codepick.ctlBoundCombo\n"
    "place = 4320, 120, 1455, 315\n"
    "tabindex = 2\n"
    "datasource = dtaSample\n"
    "datafield = \"EyeColor\"\n"
    "dataproperty = Text\n"
    "property _extentx = 2566\n"
    "property font = font(\"Arial Narrow\", 10, 700, 2, italic, strikethrough)\n"
    "property listindex = -1\n"
    "property ratio = 0.5\n"
    "property enabled = false\n"
    "property strcodetype = \"MAR STAT\"\n"
    "\n"
    "data dtaSample\n"
    "caption = \"Criminal Suspects\"\n"
    "place = 120, 2040, 4215, 495\n"
    "connect = \"Access\"\n"
    "databasename = \"\"\n"
    "exclusive = false\n"
    "readonly = true\n"
    "recordsource = \"Subject\"\n";

QByteArray withLine(const char* replaced, const char* replacement) {
    QByteArray text(kForm);
    if (*replaced)
        text.replace(replaced, replacement);
    else
        text.append(replacement);
    return text;
}

}  // namespace

class TestStoredForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryKindOfControl();
    void savedPropertiesBecomeTheControlsBag();
    void readsAnchors();
    void refusesWhatIsNotAStoredForm_data();
    void refusesWhatIsNotAStoredForm();
    void findsControlsByNameAndKind();
};

// Follows the sample from top to bottom; the index in controls is the order of the headings there.
// Some settings name controls that come later, such as the buddy usrEye of Label1, so such names
// cannot be settled until the rest has been read.
void TestStoredForm::readsEveryKindOfControl() {
    const StoredForm form = readStoredForm(kForm);
    QCOMPARE(form.name, QStringLiteral("frmSample"));
    QCOMPARE(form.caption, QStringLiteral("Sample \"quoted\" \\ form"));
    QCOMPARE(form.clientWidth, 6930);
    QCOMPARE(form.clientHeight, 2820);
    QCOMPARE(form.startUpPosition, 3);
    QVERIFY(form.font);
    QCOMPARE(*form.font, (com::FontDescription{QStringLiteral("MS Sans Serif"), 8.25, 400, 0, false,
                                               false, false}));
    QCOMPARE(form.controls.size(), 4);

    const StoredControl& label = form.controls[0];
    QCOMPARE(label.kind, StoredControl::Kind::Label);
    QCOMPARE(label.caption, QStringLiteral("Eye Color:"));
    QCOMPARE(label.place, (TwipsRect{120, 120, 720, 195}));
    QVERIFY(label.autoSize);
    QCOMPARE(label.tabIndex, 0);
    QCOMPARE(label.buddy, QStringLiteral("usrEye"));

    const StoredControl& box = form.controls[1];
    QCOMPARE(box.kind, StoredControl::Kind::TextBox);
    // A negative top is accepted, and the comment after the four numbers is not part of the value.
    QCOMPARE(box.place, (TwipsRect{1440, -120, 1455, 285}));
    QVERIFY(!box.enabled);
    QCOMPARE(box.dataSource, QStringLiteral("dtaSample"));
    QCOMPARE(box.dataField, QStringLiteral("Last Name"));

    const StoredControl& placed = form.controls[2];
    QCOMPARE(placed.kind, StoredControl::Kind::Control);
    QCOMPARE(placed.progId, QStringLiteral("Codepick.ctlBoundCombo"));
    // Line of the control's heading, which the refusals for a whole control report too.
    QCOMPARE(placed.line, 21);
    QCOMPARE(placed.dataProperty, QStringLiteral("Text"));
    // Each property line counts, including enabled: written with the word property it is saved for
    // the control and is separate from the plain enabled setting that txtName uses.
    QCOMPARE(placed.properties.size(), 6);
    QCOMPARE(placed.properties[0].first, QStringLiteral("_extentx"));
    // std::get throws when the value was kept as another type, so these checks cover the type as
    // well: 2566 and -1 are 32-bit integers, 0.5 is a double.
    QCOMPARE(std::get<std::int32_t>(placed.properties[0].second), 2566);
    // The three flags are italic, underline and strikethrough; the sample names the first and the
    // last.
    QCOMPARE(std::get<com::FontDescription>(placed.properties[1].second),
             (com::FontDescription{QStringLiteral("Arial Narrow"), 10, 700, 2, true, false, true}));
    QCOMPARE(std::get<std::int32_t>(placed.properties[2].second), -1);
    QCOMPARE(std::get<double>(placed.properties[3].second), 0.5);
    QCOMPARE(std::get<bool>(placed.properties[4].second), false);
    QCOMPARE(std::get<QString>(placed.properties[5].second), QStringLiteral("MAR STAT"));

    const StoredControl& data = form.controls[3];
    QCOMPARE(data.kind, StoredControl::Kind::Data);
    QCOMPARE(data.caption, QStringLiteral("Criminal Suspects"));
    QCOMPARE(data.connect, QStringLiteral("Access"));
    QCOMPARE(data.recordSource, QStringLiteral("Subject"));
    QVERIFY(!data.exclusive);
    QVERIFY(data.readOnly);
    // No tabindex line leaves it unset, which differs from the tab index 0 that Label1 has.
    QVERIFY(!data.tabIndex);

    // Line ends of either kind, and a byte-order mark, read the same.
    QByteArray crlf = QByteArray("\xEF\xBB\xBF") + kForm;
    crlf.replace("\n", "\r\n");
    QCOMPARE(readStoredForm(crlf).controls[2].properties.size(), 6);
}

// The bag is made from the third control of a form that is a temporary and gone after the first
// line, so the values read below have to be held by the bag itself.
void TestStoredForm::savedPropertiesBecomeTheControlsBag() {
    const auto bag = propertyBagOf(readStoredForm(kForm).controls[2]);
    QCOMPARE(bag->names(), (QStringList{QStringLiteral("_extentx"), QStringLiteral("font"),
                                        QStringLiteral("listindex"), QStringLiteral("ratio"),
                                        QStringLiteral("enabled"), QStringLiteral("strcodetype")}));
    // Names are matched as controls read them, without regard to case.
    QCOMPARE(bag->value(u"ListIndex")->toInt32(), -1);
    QCOMPARE(bag->value(u"strCodeType")->toString(), QStringLiteral("MAR STAT"));
    QVERIFY(!bag->value(u"Enabled")->toBool());
    // A font comes out as an object, which describeFont turns back into the fields that were
    // stored.
    const com::FontDescription font = com::describeFont(bag->value(u"Font")->toDispatch().get());
    QCOMPARE(font.name, QStringLiteral("Arial Narrow"));
    QCOMPARE(font.weight, std::int16_t(700));
    QVERIFY(font.italic && font.strikethrough && !font.underline);
}

void TestStoredForm::readsAnchors() {
    QCOMPARE(readStoredForm(kForm).controls[3].anchors, kStays);
    // The appended line falls to dtaSample, index 3. Without one, as above, the anchors are
    // kStays.
    const StoredForm form = readStoredForm(withLine("", "anchors = 0, 0.5, 1, 1\n"));
    QCOMPARE(form.controls[3].anchors, (Anchors{.left = 0, .top = 0.5, .right = 1, .bottom = 1}));
}

// Each row is a text and the whole message it must be refused with. Errors in one line are
// reported at that line, errors in a control as a whole at its heading, and errors in the file or
// the form as a whole with no line number. Where a row breaks two rules, its message also fixes
// which is reported first.
void TestStoredForm::refusesWhatIsNotAStoredForm_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray() << "the file holds no form";
    QTest::newRow("comments only") << QByteArray("# nothing\n\n") << "the file holds no form";
    // 0xC3 opens a two-byte sequence, and 0x28 cannot continue one.
    QTest::newRow("not UTF-8") << QByteArray("form f\ncaption = \"\xC3\x28\"\n")
                               << "the file is not UTF-8 text";
    // 1 << 20 is 1048576, so this text is a single byte over the limit.
    QTest::newRow("too large") << QByteArray((1 << 20) + 1, ' ')
                               << "the file is larger than 1048576 bytes";
    // dtaSample already has a caption, so this one would also be set twice; the control character
    // is reported first.
    QTest::newRow("control character")
        << withLine("", "caption = \"a\x01\"\n") << "line 42: the line holds a control character";
    // The length 7 is given so that the NUL counts as part of the text, which would otherwise end
    // before it.
    QTest::newRow("NUL") << QByteArray("form f\0", 7)
                         << "line 1: the line holds a control character";
    QTest::newRow("line too long") << withLine("", "# " + QByteArray(5000, 'x') + "\n")
                                   << "line 42: the line is longer than 4096 characters";
    QTest::newRow("setting before the form") << QByteArray("caption = \"x\"\nform f\n")
                                             << "line 1: the file starts with its form: form NAME";
    QTest::newRow("control before the form")
        << QByteArray("label a\nform f\n") << "line 1: the file starts with its form: form NAME";
    QTest::newRow("second form") << withLine("", "form other\n")
                                 << "line 42: the file holds a second form";
    QTest::newRow("unknown kind")
        << withLine("", "button cmdOK\n")
        << "line 42: 'button' is no kind of control (form, label, textbox, data, control)";
    QTest::newRow("control without ProgID")
        << withLine("", "control usrX\n")
        << "line 42: a placed control is written: control NAME PROGID";
    QTest::newRow("bad ProgID") << withLine("", "control usrX Codepick\n")
                                << "line 42: 'Codepick' is not a ProgID (Library.Class)";
    QTest::newRow("bad name")
        << withLine("", "label _1.x\n")
        << "line 42: '_1.x' is not a name (a letter, then letters, digits or _, at most 40)";
    // Names are compared without regard to case, so TXTNAME meets txtName. The place is there so
    // that the name alone is wrong.
    QTest::newRow("name taken") << withLine("", "label TXTNAME\nplace = 0, 0, 1, 1\n")
                                << "line 42: the name TXTNAME is taken";
    QTest::newRow("form's name taken")
        << withLine("", "label frmSample\n") << "line 42: the name frmSample is taken";
    QTest::newRow("unknown setting")
        << withLine("", "colour = 3\n") << "line 42: colour is no setting of a stored form";
    // autosize exists for labels, so the refusal names the kind it was given to, here the data
    // control the sample ends with.
    QTest::newRow("setting of another kind")
        << withLine("", "autosize = true\n") << "line 42: autosize is no setting of a data control";
    QTest::newRow("setting of a label on the form")
        << withLine("startupposition = 3", "autosize = true")
        << "line 4: autosize is no setting of the form";
    QTest::newRow("set twice") << withLine("", "recordsource = \"x\"\n")
                               << "line 42: recordsource is set twice";
    QTest::newRow("no value") << withLine("", "exclusive =\n") << "line 42: a setting has no value";
    QTest::newRow("wrong shape") << withLine("place = 120, 120, 720, 195", "place = 120, 120, 720")
                                 << "line 9: place does not hold the values it takes";
    QTest::newRow("text for a number")
        << withLine("clientsize = 6930, 2820", "clientsize = \"6930\", 2820")
        << "line 3: clientsize does not hold the values it takes";
    QTest::newRow("boolean spelt otherwise")
        << withLine("autosize = true", "autosize = True")
        << "line 10: autosize does not hold the values it takes";
    QTest::newRow("twips out of range")
        << withLine("place = 120, 120, 720, 195", "place = 120, 120, 40000, 195")
        << "line 9: 40000 twips is outside 0 to 32767";
    // A width cannot be negative, while the top of txtName at -120 is accepted.
    QTest::newRow("negative width")
        << withLine("place = 120, 120, 720, 195", "place = 120, 120, -1, 195")
        << "line 9: -1 twips is outside 0 to 32767";
    QTest::newRow("number beyond 32 bits") << withLine("tabindex = 0", "tabindex = 99999999999")
                                           << "line 11: the number 99999999999 is too large";
    // The number ends after 0, and the x that follows is refused, so there is no hexadecimal
    // notation.
    QTest::newRow("number into a word") << withLine("tabindex = 0", "tabindex = 0x10")
                                        << "line 11: a number runs into other characters";
    QTest::newRow("anchors of three")
        << withLine("", "anchors = 0, 0, 1\n")
        << "line 42: anchors takes four shares: left, top, right, bottom";
    QTest::newRow("anchor beyond the window")
        << withLine("", "anchors = 0, 0, 1.5, 0\n") << "line 42: anchors takes shares from 0 to 1";
    QTest::newRow("anchor as a name")
        << withLine("", "anchors = 0, 0, right, 0\n") << "line 42: anchors takes shares from 0 to 1";
    QTest::newRow("anchors of the form")
        << withLine("startupposition = 3", "anchors = 0, 0, 1, 1")
        << "line 4: anchors is no setting of the form";
    QTest::newRow("start-up position") << withLine("startupposition = 3", "startupposition = 4")
                                       << "line 4: startupposition must be from 0 to 3";
    QTest::newRow("unclosed text") << withLine("caption = \"Eye Color:\"", "caption = \"Eye Color:")
                                   << "line 8: a text has no closing quote";
    QTest::newRow("unknown escape")
        << withLine("caption = \"Eye Color:\"", "caption = \"Eye\\n\"")
        << "line 8: a text holds a backslash that is neither \\\" nor \\\\";
    QTest::newRow("stray character")
        << withLine("", "caption ; \"x\"\n") << "line 42: unexpected character ';'";
    QTest::newRow("two values for a text")
        << withLine("caption = \"Eye Color:\"", "caption = \"a\", \"b\"")
        << "line 8: a text in double quotes was expected";
    QTest::newRow("values without a comma")
        << withLine("clientsize = 6930, 2820", "clientsize = 6930 2820")
        << "line 3: a comma between values was expected";
    QTest::newRow("empty field") << withLine("datafield = \"Last Name\"", "datafield = \" \"")
                                 << "line 19: datafield names no field";
    QTest::newRow("property of a text box")
        << withLine("enabled = false\n", "property x = 1\n")
        << "line 17: only a placed control has saved properties";
    QTest::newRow("property saved twice")
        << withLine("property ratio = 0.5", "property LISTINDEX = 0")
        << "line 30: the property LISTINDEX is saved twice";
    QTest::newRow("property as a name")
        << withLine("property ratio = 0.5", "property ratio = half")
        << "line 30: a saved property is a number, true, false, a text in quotes or a font";
    QTest::newRow("property of two values")
        << withLine("property ratio = 0.5", "property ratio = 1, 2")
        << "line 30: a saved property holds one value";
    QTest::newRow("property without =")
        << withLine("property ratio = 0.5", "property ratio 0.5")
        << "line 30: a saved property is written: property NAME = VALUE";
    QTest::newRow("font without a size")
        << withLine("property ratio = 0.5", "property f = font(\"Arial\")")
        << "line 30: a comma after the font's name was expected";
    QTest::newRow("font size zero")
        << withLine("property ratio = 0.5", "property f = font(\"Arial\", 0, 400, 0)")
        << "line 30: a font's size must be above 0 and at most 1000 points";
    QTest::newRow("font weight")
        << withLine("property ratio = 0.5", "property f = font(\"Arial\", 8, 4000, 0)")
        << "line 30: the font's weight must be a whole number from 1 to 1000";
    QTest::newRow("font style unknown")
        << withLine("property ratio = 0.5", "property f = font(\"Arial\", 8, 400, 0, bold)")
        << "line 30: a font's style is italic, underline or strikethrough";
    QTest::newRow("font style twice")
        << withLine("property ratio = 0.5", "property f = font(\"A\", 8, 400, 0, italic, italic)")
        << "line 30: the font's style italic is given twice";
    QTest::newRow("font unclosed")
        << withLine("property ratio = 0.5", "property f = font(\"Arial\", 8, 400, 0")
        << "line 30: the line ends where ) was expected";
    QTest::newRow("font name empty")
        << withLine("property ratio = 0.5", "property f = font(\"\", 8, 400, 0)")
        << "line 30: a font's name must be a text that is not empty";
    QTest::newRow("no client size")
        << withLine("clientsize = 6930, 2820\n", "") << "the form has no clientsize";
    QTest::newRow("no place") << withLine(
                                     "place = 1440, -120, 1455, 285   # left, top, width, height\n",
                                     "")
                              << "line 14: txtName has no place";
    // txtName holds 1 already, and the later of the two controls is reported.
    QTest::newRow("tab index taken") << withLine("tabindex = 2", "tabindex = 1")
                                     << "line 21: the tab index 1 of usrEye is taken";
    QTest::newRow("source without field") << withLine("datafield = \"EyeColor\"\n", "")
                                          << "line 21: usrEye needs both datasource and datafield";
    // Matched over two lines because usrEye has the same datasource line; this way only txtName
    // changes. Label1 exists but is of the wrong kind.
    QTest::newRow("source that is no data control")
        << withLine("datasource = dtaSample\ndatafield = \"Last",
                    "datasource = Label1\ndatafield = \"Last")
        << "line 14: the datasource Label1 of txtName is no data control of the form";
    // txtName is bound without a dataproperty in the sample and is accepted; a placed control has
    // to name one.
    QTest::newRow("bound without property") << withLine("dataproperty = Text\n", "")
                                            << "line 21: usrEye is bound but names no dataproperty";
    // A buddy that exists but is of the wrong kind gets the same message as one that does not
    // exist, in the next row.
    QTest::newRow("buddy that is a label")
        << withLine("buddy = usrEye", "buddy = Label1")
        << "line 7: the buddy Label1 of Label1 is no text box or placed control of the form";
    QTest::newRow("buddy missing")
        << withLine("buddy = usrEye", "buddy = usrNobody")
        << "line 7: the buddy usrNobody of Label1 is no text box or placed control of the form";
}

void TestStoredForm::refusesWhatIsNotAStoredForm() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        readStoredForm(text);
        // Reached when the text was accepted, which also happens if a row's text to replace no
        // longer occurs in the sample.
        QFAIL("the form was read");
    } catch (const StoredFormError& error) {
        QCOMPARE(error.message(), message);
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestStoredForm::findsControlsByNameAndKind() {
    const StoredForm form = readStoredForm(kForm);
    // Found without regard to case, with the name returned as the form spells it.
    QCOMPARE(form.control(u"usreye", StoredControl::Kind::Control).name, QStringLiteral("usrEye"));
    try {
        form.control(u"usrEye", StoredControl::Kind::TextBox);
        QFAIL("a control of another kind was found");
    } catch (const StoredFormError& error) {
        // The kind is part of the search: usrEye exists, but as a placed control, and the message
        // names the kind that was asked for.
        QCOMPARE(error.message(), QStringLiteral("the form frmSample has no text box usrEye"));
    }
}

QTEST_MAIN(TestStoredForm)
#include "tst_stored_form.moc"
