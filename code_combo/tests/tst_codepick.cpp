/*
 * Drives the control as a host would and checks its properties, notifications, events, list and
 * registration. CodeFile builds a temporary database of code values, and Host puts a control on a
 * window and writes what it reports to a log, which the tests empty before the step they check. A
 * Host's control has to be started with initNew() for a new instance or load() for a stored one,
 * and the two leave different values in ListIndex. Calls go by name through invoke, and a failing
 * call arrives as a ComError that failureOf turns into a status and a text. The key and mouse
 * tests act on the Qt combo box inside the control, so they need a shown window.
 */
#include "code_combo/ctl_bound_combo.h"
#include "contracts/dao/automation/database_object.h"
#include "contracts/dao/database.h"
#include "platform/com/font_object.h"
#include "platform/com/property_binding.h"
#include "platform/com/registry_file.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/forms/control_site.h"
#include "platform/forms/layout.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/twips.h"
#include "platform/sql/error.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace pubs;
using namespace pubs::codepick;
using namespace pubs::com;

namespace {

// A desktop database with the code table the control reads: values of one type out of
// order, a NULL among them, a type with an apostrophe, a type that is its prefix, and values
// longer than a combo of the demo's width shows.
class CodeFile {
public:
    CodeFile() : path_(folder_.filePath(QStringLiteral("CodeValues.mdb"))) {
        dao::Database db = dao::CreateDatabase(path_);
        // CodeValue10 may be NULL while CodeType10 may not, which is what lets the table hold the
        // entry that the list shows as empty.
        db.Execute(QStringLiteral("CREATE TABLE Code10 (CodeType10 TEXT NOT NULL, CodeValue10 TEXT)"));
        // The values are bound as parameters, so the apostrophes in MAR'S and Bahá'í need no
        // quoting here.
        dao::QueryDef insert = db.CreateQueryDef({}, QStringLiteral("INSERT INTO Code10 VALUES (:type, :value)"));
        // Sorted, EYECOLOR becomes NULL, Blue, Brown, Hazel: index 2 is Brown and index 3 is
        // Hazel. LONG becomes Civil partnership, Strawberry blond. Tests further down use these
        // positions and texts as literals, so a row added to either type shifts their expected
        // indexes.
        const std::pair<const char*, const char*> rows[] = {
            {"EYECOLOR", "Hazel"},  {"EYECOLOR", "Blue"},          {"EYECOLOR", nullptr},
            {"EYECOLOR", "Brown"},  {"MAR'S", "Single"},           {"MAR", "Married"},
            {"RELIGION", "Bahá'í"}, {"LONG", "Civil partnership"}, {"LONG", "Strawberry blond"}};
        for (const auto& [type, value] : rows) {
            insert.Parameters(QStringLiteral("type")).SetValue(QString::fromUtf8(type));
            // An invalid QVariant stores NULL. An empty string would read the same in the list,
            // but the case of a NULL value would then go untested.
            insert.Parameters(QStringLiteral("value")).SetValue(value ? QVariant(QString::fromUtf8(value)) : QVariant());
            insert.Execute();
        }
        database_ = dao::OpenDatabase(path_);
        object_ = dao::automation::wrapDatabase(database_);
    }

    // Hands out the same database that object_ wraps, so a test can close it or add rows
    // underneath a control that already holds the object.
    dao::Database& database() { return database_; }
    // Wraps the one object_ again on each call, so the pointers of two results are equal. The
    // stored-properties test relies on that to show that the control kept this very object.
    VariantValue object() const { return VariantValue(object_); }

private:
    // The order of the members matters. The folder has to exist before path_ is computed from it,
    // and since members are destroyed in reverse, the wrapper and the database are released before
    // QTemporaryDir deletes the directory with the file.
    QTemporaryDir folder_;
    QString path_;
    dao::Database database_;
    ComPtr<IDispatch> object_;
};

// A host window with one ctlBoundCombo on it, and what the control told it, in order:
// "changed <dispid>" for each notification, the event's name for each event.
class Host {
public:
    Host() : site_(QStringView(kCtlBoundComboProgId), &window_) {
        window_.resize(400, 200);
        QObject::connect(&site_, &forms::ControlSite::propertyChanged,
                         [this](DispId id) { log_.append(QStringLiteral("changed %1").arg(id)); });
        // The three mouse button and movement events are not subscribed to. Change is, although
        // the control does not raise it, so that typing can be shown to leave it out of the log.
        const std::pair<DispId, const char*> events[] = {{eventid::kClick, "Click"},     {eventid::kDblClick, "DblClick"},
                                                         {eventid::kKeyDown, "KeyDown"}, {eventid::kKeyPress, "KeyPress"},
                                                         {eventid::kKeyUp, "KeyUp"},     {eventid::kChange, "Change"}};
        // The handler outlives the loop, so it keeps its own QString copy of the name instead of a
        // reference to the loop variable.
        for (const auto& [id, name] : events)
            site_.onEvent(id, [this, name = QString::fromLatin1(name)](EventArguments&) { log_.append(name); });
    }

    forms::ControlSite& site() { return site_; }
    QWidget& window() { return window_; }
    IDispatch* control() const { return site_.object(); }
    // Finds the inner combo by its Qt object name. findChild gives null when no child has that
    // name, and the callers use the result unchecked, so renaming the widget in the control breaks
    // the tests here.
    QComboBox* combo() const { return site_.window()->findChild<QComboBox*>(QStringLiteral("cmbCodeValue")); }

    // These helpers go through invoke by name, as a late-bound caller does, and not through the
    // interface's table.
    VariantValue get(QStringView name) const { return invoke(control(), name, InvokeKind::PropertyGet); }
    void put(QStringView name, const VariantValue& value) { invoke(control(), name, InvokeKind::PropertyPut, {value}); }
    // Font and objDatabase have setters by reference and no plain ones, so they need this call and
    // not put().
    void putRef(QStringView name, const VariantValue& object) {
        invoke(control(), name, InvokeKind::PropertyPutRef, {object});
    }
    void reload() { invoke(control(), u"Reload", InvokeKind::Method); }
    // A new instance whose list holds the code values of `codeType`, shown.
    void showList(const CodeFile& file, const QString& codeType) {
        site_.initNew();
        // The code type has to come first, because setting objDatabase loads the list when a code
        // type is already there. The other way round the list would stay empty until a Reload.
        put(u"strCodeType", VariantValue(codeType));
        putRef(u"objDatabase", file.object());
        show();
    }

    QStringList list() const {
        QStringList entries;
        for (int i = 0; i < combo()->count(); ++i)
            entries.append(combo()->itemText(i));
        return entries;
    }
    // Empties the log as it returns it, so the next call reports just what came after this one.
    // Tests also call it for that effect alone, to drop the messages of their preparation.
    QStringList takeLog() { return std::exchange(log_, {}); }

    void show() {
        window_.show();
        // QVERIFY fails by returning from the function it stands in. It therefore needs a void
        // function, and here it leaves this helper, not the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
    }

    // Chooses an entry from the combo's drop-down list with the mouse.
    void choose(int index) {
        combo()->showPopup();
        // The list is a view in a popup window of its own. The click has to wait until that window
        // is exposed, and it goes to the viewport at the centre of the entry's rectangle.
        QAbstractItemView* view = combo()->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(index, 0)).center());
        // Retries while events are processed until the popup has closed, so that the checks after
        // choose() see the choice completed.
        QTRY_VERIFY(!view->isVisible());
    }

private:
    // The window is declared before the site that is built on it, so it is constructed first and
    // destroyed after it. log_ exists by the time the constructor's body connects the handlers
    // that write to it.
    QWidget window_;
    forms::ControlSite site_;
    QStringList log_;
};

// Has to give the same text as the handler in Host's constructor: for dispid::kText, which is
// -517, both make "changed -517".
QString changed(DispId id) {
    return QStringLiteral("changed %1").arg(id);
}

// The status of what `call` threw, with its description.
std::pair<Status, QString> failureOf(const std::function<void()>& call) {
    // A call that throws nothing gives kOk and an empty description, so a test can compare the
    // status for success and failure alike. Exceptions other than ComError pass through and fail
    // the test.
    try {
        call();
    } catch (const ComError& error) {
        return {error.status(), error.description()};
    }
    return {kOk, {}};
}

// Takes a list of pairs, so a test decides the order and the spelling in which the names go in.
// Callers pass the result's get() straight to load(); the temporary pointer keeps the bag alive
// until that call has returned.
ComPtr<PropertyBag> bagOf(const QList<std::pair<QString, VariantValue>>& values) {
    auto bag = makeObject<PropertyBag>();
    for (const auto& [name, value] : values)
        bag->setValue(name, value);
    return bag;
}

// The size 8.25 has a fraction on purpose useful to the checks: a step that rounded it to whole
// points would show where the combo's pointSizeF() is compared with 8.25.
VariantValue msSansSerif() {
    return VariantValue(makeFont({QStringLiteral("MS Sans Serif"), 8.25, 400, 0, false, false, false}));
}

}  // namespace

// Lets a VariantValue be a column of a test table, in addColumn and QFETCH. The macro specialises
// a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(pubs::com::VariantValue)

// ctlBoundCombo loaded from the build tree's registry by ProgID and placed on a host window,
// used as hosts use it: by name, through its stored properties, notifications and events.
class TestCodepick : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newInstanceHasItsDesignedSettings();
    void aLabelNamesTheInnerCombo();
    void defaultsStoreNothingAndReadBack();
    void fontDefaultsToTheAmbientFont();
    // Qt Test runs a slot once for each row that the slot of the same name with _data adds, so the
    // two names have to change together. The slots run in the order of their declaration.
    void storedPropertiesRoundTrip_data();
    void storedPropertiesRoundTrip();
    void savedInTheirOrderAndReadWithoutNotifying();
    void settersNotifyTheirProperty_data();
    void settersNotifyTheirProperty();
    void refusedEditLeavesTheTextAndSendsNothing();
    void codeTypeAloneDoesNotReload();
    void reloadListsTheCodeValuesOfTheType_data();
    void reloadListsTheCodeValuesOfTheType();
    void storedListIndexAppliesAfterReload_data();
    void storedListIndexAppliesAfterReload();
    void reloadFailuresReachTheCaller();
    void theListHoldsAtMost32767Values_data();
    void theListHoldsAtMost32767Values();
    void mouseChoiceRaisesClickThenNotifiesText();
    void typingNotifiesTextWithoutAnEvent();
    void aLongValueShowsItsStart_data();
    void aLongValueShowsItsStart();
    void keyHandlersDecideWhatTheComboGets();
    void anyHeightGivesOneComboHigh_data();
    void anyHeightGivesOneComboHigh();
    void boundTextFollowsTheDataSource();
    void whatTheSourceCannotStoreCannotBeTypedOrChosen_data();
    void whatTheSourceCannotStoreCannotBeTypedOrChosen();
    void selfRegistrationLeavesTheRegistryAsItWas();
};

void TestCodepick::newInstanceHasItsDesignedSettings() {
    Host host;
    host.site().initNew();
    // as<>() gives an empty pointer for an interface the object does not have, so this proves that
    // the control offers its own interface besides IDispatch.
    QVERIFY(ComPtr<IDispatch>(host.control()).as<_ctlBoundCombo>());
    Guid events;
    QCOMPARE(ComPtr<IDispatch>(host.control()).as<IControl>()->GetEventInterface(&events), kOk);
    QCOMPARE(events, iidOf<__ctlBoundCombo>());
    // The two names are spelled in other cases than the interface declares, and still have to give
    // the standard ids.
    QCOMPARE(dispIdOf(host.control(), u"text"), dispid::kText);
    QCOMPARE(dispIdOf(host.control(), u"STRCODETYPE"), dispid::kStrCodeType);

    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Bound Combo"));
    QCOMPARE(host.get(u"ListIndex").toInt32(), -1);
    QCOMPARE(host.get(u"ListCount").toInt32(), 0);
    QCOMPARE(host.get(u"Style").toInt32(), 0);
    QVERIFY(host.get(u"Enabled").toBool());
    // The system colours have the high bit set, so as signed 32-bit numbers they are negative:
    // 0x80000005 reads as -2147483643. The cast gives the expected value the same type as the
    // result.
    QCOMPARE(host.get(u"BackColor").toInt32(), std::int32_t(0x80000005));
    QCOMPARE(host.get(u"ForeColor").toInt32(), std::int32_t(0x80000008));
    QCOMPARE(host.get(u"BackStyle").toInt32(), 0);
    QCOMPARE(host.get(u"BorderStyle").toInt32(), 0);
    QCOMPARE(host.get(u"strCodeType").toString(), QString());
    QVERIFY(!host.get(u"objDatabase").toDispatch());
    QCOMPARE(host.combo()->currentText(), QStringLiteral("Bound Combo"));
    // Focus given to the control's window has to pass on to the combo. The typing tests depend on
    // this when they set the focus on the window and send their keys to the focus widget.
    QCOMPARE(host.site().window()->focusProxy(), host.combo());
}

void TestCodepick::aLabelNamesTheInnerCombo() {
    Host host;
    host.site().initNew();
    auto* label = new QLabel(QStringLiteral("&Eye Color:"), &host.window());
    forms::labelBox(label, host.site().window());
    // An access key and the focus work on a visible window, so the window is shown before Alt+E is
    // sent.
    host.show();
    QCOMPARE(forms::accessibilityProblems(host.window()), QStringList());
    QCOMPARE(host.combo()->accessibleName(), QStringLiteral("Eye Color:"));  // without the access key's &
    // The label's access key reaches the combo inside the control.
    QTest::keyClick(&host.window(), Qt::Key_E, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), host.combo());
}

void TestCodepick::defaultsStoreNothingAndReadBack() {
    {
        // A new instance's empty list has no entry 0: its index -1 is what hosts store.
        Host host;
        host.site().initNew();
        const auto bag = host.site().save();
        QCOMPARE(bag->names(), QStringList{QStringLiteral("ListIndex")});
        QCOMPARE(bag->value(u"listindex")->toInt32(), -1);
    }
    Host host;
    // Loading an empty bag gives the properties their defaults, so ListIndex reads 0 here, against
    // -1 after initNew(), though both lists are empty. The 0 is an index waiting for the next
    // reload and, being the default, is not written.
    host.site().load(bagOf({}).get());
    QCOMPARE(host.site().save()->names(), QStringList());
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Bound Combo"));
    QCOMPARE(host.get(u"ListIndex").toInt32(), 0);
    QVERIFY(host.get(u"Enabled").toBool());
    QCOMPARE(host.get(u"BackColor").toInt32(), std::int32_t(0x80000005));
    QCOMPARE(host.get(u"ForeColor").toInt32(), std::int32_t(0x80000008));
    // Every property at its default is still written when the host asks for all of them.
    QCOMPARE(host.site().save(true)->names().size(), 10);
}

void TestCodepick::fontDefaultsToTheAmbientFont() {
    Host host;
    QFont hostFont(QStringLiteral("Serif"));
    hostFont.setPointSizeF(15);
    hostFont.setItalic(true);
    // The window has its font before the control is loaded. A bag without "Font" then makes the
    // control take 15 point italic from its container, and the save below leaves the font out
    // again.
    host.window().setFont(hostFont);
    host.site().load(bagOf({}).get());
    const FontDescription font = describeFont(host.get(u"Font").toDispatch().get());
    QCOMPARE(font.size, 15.0);
    QVERIFY(font.italic);
    QVERIFY(!host.site().save()->value(u"Font"));  // the ambient font is the default

    // A new instance keeps the combo's designed font, which then differs from the host's.
    Host placed;
    placed.window().setFont(hostFont);
    placed.site().initNew();
    QVERIFY(placed.site().save()->value(u"Font"));
}

void TestCodepick::storedPropertiesRoundTrip_data() {
    QTest::addColumn<QString>("stored");  // as a host writes it
    QTest::addColumn<VariantValue>("value");
    QTest::addColumn<QString>("property");
    // The values in this table all differ from the property's default. A row with a default value
    // would be left out of the saved bag, and the check for exactly one name would fail.
    QTest::newRow("BackStyle") << "backstyle" << VariantValue(std::int16_t(1)) << "BackStyle";
    QTest::newRow("BorderStyle") << "BORDERSTYLE" << VariantValue(std::int16_t(1)) << "BorderStyle";
    // Colours are stored as 0x00BBGGRR, so 0x0000FF is pure red: blue 00, green 00, red FF.
    QTest::newRow("BackColor") << "backcolor" << VariantValue(std::int32_t(0x0000FF)) << "BackColor";
    QTest::newRow("ForeColor") << "forecolor" << VariantValue(std::int32_t(0x80000012)) << "ForeColor";
    QTest::newRow("Enabled") << "enabled" << VariantValue(false) << "Enabled";
    QTest::newRow("Text") << "text" << VariantValue(QStringLiteral("Bahá'í")) << "Text";
    QTest::newRow("strCodeType") << "strcodetype" << VariantValue(QStringLiteral("MAR STAT")) << "strCodeType";
    QTest::newRow("ListIndex -1") << "listindex" << VariantValue(std::int16_t(-1)) << "ListIndex";
    // The stored value is a string while the property is a 16-bit number. The control converts it,
    // and since both sides are compared through toString(), "2" matches the number 2.
    QTest::newRow("number as text") << "backstyle" << VariantValue(QStringLiteral("2")) << "BackStyle";
}

void TestCodepick::storedPropertiesRoundTrip() {
    QFETCH(QString, stored);
    QFETCH(VariantValue, value);
    QFETCH(QString, property);
    Host host;
    host.site().load(bagOf({{stored, value}}).get());
    QCOMPARE(host.get(property).toString(), value.toString());
    const auto saved = host.site().save();
    // The other nine properties are at their defaults after load(), ListIndex at 0 among them, so
    // one name is written. It comes back in the control's own spelling: "backstyle" goes in and
    // "BackStyle" comes out.
    QCOMPARE(saved->names(), QStringList{property});
    QCOMPARE(saved->value(property)->toString(), value.toString());
    QCOMPARE(host.list(), QStringList());  // reading never loads the list

    // Set on a new instance, saved, and read into another one.
    Host placed;
    placed.site().initNew();
    placed.put(property, value);
    Host reopened;
    // A new instance also saves other values, such as ListIndex -1, so this half compares the one
    // property and not the list of names.
    reopened.site().load(placed.site().save().get());
    QCOMPARE(reopened.get(property).toString(), value.toString());
}

void TestCodepick::savedInTheirOrderAndReadWithoutNotifying() {
    CodeFile file;
    Host host;
    // The names come in another order than the control writes them, and in odd cases, so the order
    // checked below has to be the control's own. The values are away from their defaults, or none
    // of the ten names could be counted on in the saved bag.
    const auto stored = bagOf({{QStringLiteral("strcodetype"), VariantValue(QStringLiteral("EYECOLOR"))},
                               {QStringLiteral("font"), msSansSerif()},
                               {QStringLiteral("listindex"), VariantValue(std::int16_t(-1))},
                               {QStringLiteral("text"), VariantValue(QStringLiteral("Hazel"))},
                               {QStringLiteral("objdatabase"), file.object()},
                               {QStringLiteral("bordERstyle"), VariantValue(std::int16_t(2))},
                               {QStringLiteral("enabled"), VariantValue(false)},
                               {QStringLiteral("backstyle"), VariantValue(std::int16_t(1))},
                               {QStringLiteral("forecolor"), VariantValue(std::int32_t(0xFF))},
                               {QStringLiteral("backcolor"), VariantValue(std::int32_t(0xFF00))}});
    host.site().load(stored.get());
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kFont)});  // through the Font setter only
    // The bag held both a database and a code type. Set by a host in that state, objDatabase would
    // load four entries; read from storage, it is just kept.
    QCOMPARE(host.list(), QStringList());
    QCOMPARE(host.get(u"objDatabase").toDispatch().get(), file.object().toDispatch().get());
    const FontDescription font = describeFont(host.get(u"Font").toDispatch().get());
    QCOMPARE(font.name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(font.size, 8.25);
    QCOMPARE(host.combo()->font().pointSizeF(), 8.25);

    const auto saved = host.site().save();
    QCOMPARE(saved->names(), QStringList({"BackColor", "ForeColor", "Enabled", "Font", "BackStyle", "BorderStyle",
                                          "ListIndex", "Text", "objDatabase", "strCodeType"}));
    // The font is the control's own copy, equal to what was stored.
    QVERIFY(saved->value(u"Font")->toDispatch() != stored->value(u"font")->toDispatch());
    QCOMPARE(describeFont(saved->value(u"Font")->toDispatch().get()), font);
}

void TestCodepick::settersNotifyTheirProperty_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<VariantValue>("value");
    QTest::addColumn<DispId>("id");
    QTest::newRow("BackColor") << "BackColor" << VariantValue(std::int32_t(0x00FFFF)) << dispid::kBackColor;
    // This is the colour a new instance already has, and the ListIndex row likewise sets -1 over
    // -1. Setters therefore notify even when the value stays the same, and a shortcut that skipped
    // equal values would fail here.
    QTest::newRow("ForeColor") << "ForeColor" << VariantValue(std::int32_t(0x80000008)) << dispid::kForeColor;
    QTest::newRow("Enabled") << "Enabled" << VariantValue(false) << dispid::kEnabled;
    QTest::newRow("BackStyle") << "BackStyle" << VariantValue(std::int16_t(1)) << dispid::kBackStyle;
    QTest::newRow("BorderStyle") << "BorderStyle" << VariantValue(std::int16_t(1)) << dispid::kBorderStyle;
    QTest::newRow("ListIndex") << "ListIndex" << VariantValue(std::int16_t(-1)) << dispid::kListIndex;
    QTest::newRow("Text") << "Text" << VariantValue(QStringLiteral("Grey")) << dispid::kText;
    QTest::newRow("strCodeType") << "strCodeType" << VariantValue(QStringLiteral("HAIRCOLOR")) << dispid::kStrCodeType;
}

void TestCodepick::settersNotifyTheirProperty() {
    QFETCH(QString, property);
    QFETCH(VariantValue, value);
    QFETCH(DispId, id);
    Host host;
    host.site().initNew();
    host.put(property, value);
    // The log was not emptied after initNew(), so this also shows that starting a new instance
    // notifies nothing.
    QCOMPARE(host.takeLog(), QStringList{changed(id)});
    QCOMPARE(host.get(property).toString(), value.toString());
    // Style and ListCount are read-only.
    QCOMPARE(failureOf([&] { host.put(u"Style", VariantValue(std::int16_t(1))); }).first, kMemberNotFound);

    host.putRef(u"Font", msSansSerif());
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kFont)});
    QCOMPARE(describeFont(host.get(u"Font").toDispatch().get()).name, QStringLiteral("MS Sans Serif"));
    QCOMPARE(host.combo()->font().pointSizeF(), 8.25);
}

void TestCodepick::refusedEditLeavesTheTextAndSendsNothing() {
    Host host;
    host.site().initNew();
    QList<DispId> asked;
    host.site().setEditRequestHandler([&](DispId id) {
        asked.append(id);
        return false;
    });
    // This call stands outside failureOf because a refusal is not a failure: the setter returns
    // normally, and the unchanged text is the caller's sole sign of it. An error thrown here would
    // fail the test.
    host.put(u"Text", VariantValue(QStringLiteral("Blue")));
    QCOMPARE(asked, QList<DispId>{dispid::kText});
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Bound Combo"));
    QCOMPARE(host.takeLog(), QStringList());

    // With an empty handler nobody refuses, and the same call that was ignored above now changes
    // the text.
    host.site().setEditRequestHandler({});
    host.put(u"Text", VariantValue(QStringLiteral("Blue")));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Blue"));
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kText)});
}

void TestCodepick::codeTypeAloneDoesNotReload() {
    CodeFile file;
    Host host;
    host.site().initNew();
    // With an empty code type the setter neither loads nor fails. The code type set next does not
    // load either, so the list waits for the explicit Reload.
    host.putRef(u"objDatabase", file.object());
    QCOMPARE(host.list(), QStringList());
    host.put(u"strCodeType", VariantValue(QStringLiteral("MAR")));
    QCOMPARE(host.list(), QStringList());
    host.reload();
    QCOMPARE(host.list(), QStringList{QStringLiteral("Married")});

    // Another type keeps the old entries until a reload, or until objDatabase is set again.
    host.put(u"strCodeType", VariantValue(QStringLiteral("MAR'S")));
    QCOMPARE(host.list(), QStringList{QStringLiteral("Married")});
    host.takeLog();
    host.putRef(u"objDatabase", file.object());
    QCOMPARE(host.list(), QStringList{QStringLiteral("Single")});
    // The setter reloaded the list as well, yet there is one notification: a reload reports
    // nothing of its own.
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kObjDatabase)});

    // An empty code type asks nothing of the database: even a closed one does.
    host.put(u"strCodeType", VariantValue(QString()));
    // Closes the database the control still refers to. A reload with an empty code type clears the
    // list without touching it, while the same reload with MAR reaches it and passes on its
    // failure.
    file.database().Close();
    host.reload();
    QCOMPARE(host.list(), QStringList());
    host.put(u"strCodeType", VariantValue(QStringLiteral("MAR")));
    QCOMPARE(failureOf([&] { host.reload(); }).first, Status(0x800A0D5C));
}

void TestCodepick::reloadListsTheCodeValuesOfTheType_data() {
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<QStringList>("entries");
    // NULL sorts before the texts, so the empty entry stands first, although it was inserted
    // third.
    QTest::newRow("ascending, NULL as empty") << "EYECOLOR" << QStringList{"", "Blue", "Brown", "Hazel"};
    QTest::newRow("apostrophe matched exactly") << "MAR'S" << QStringList{"Single"};
    QTest::newRow("a prefix is another type") << "MAR" << QStringList{"Married"};
    QTest::newRow("not ASCII") << "RELIGION" << QStringList{"Bahá'í"};
    // Pasted into the query between quotes, this type would read CodeType10 = 'MAR' OR ''='' and
    // match the whole table. Bound as a parameter it is one long type that no row has, so the list
    // stays empty.
    QTest::newRow("statement text as a type") << "MAR' OR ''='" << QStringList();
    QTest::newRow("no rows") << "HAIRCOLOR" << QStringList();
}

void TestCodepick::reloadListsTheCodeValuesOfTheType() {
    QFETCH(QString, codeType);
    QFETCH(QStringList, entries);
    CodeFile file;
    Host host;
    host.site().initNew();
    host.put(u"strCodeType", VariantValue(codeType));
    // Brown is also entry 2 of EYECOLOR. In that row of the table the text matches an entry, and
    // ListIndex still has to be -1 after the reloads, so a reload does not select by text.
    host.put(u"Text", VariantValue(QStringLiteral("Brown")));
    host.takeLog();
    host.putRef(u"objDatabase", file.object());
    QCOMPARE(host.list(), entries);
    host.reload();
    QCOMPARE(host.list(), entries);  // not doubled
    QCOMPARE(host.get(u"ListCount").toInt32(), entries.size());
    // The list changes; the text does not, and no entry is chosen.
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Brown"));
    QCOMPARE(host.get(u"ListIndex").toInt32(), -1);
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kObjDatabase)});
}

// Marks a row whose bag gets no index. It can be any number the rows do not store; -1 would not
// do, since it is a stored index with a meaning of its own.
constexpr int kNotStored = -99;

void TestCodepick::storedListIndexAppliesAfterReload_data() {
    QTest::addColumn<int>("stored");           // kNotStored: the bag has no "listindex"
    QTest::addColumn<QString>("sourceValue");  // what a data source writes into Text; null: none
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("text");
    // The loaded list is empty entry, Blue, Brown, Hazel, so index 2 selects Brown and the text
    // follows it. Index 7 in the next row is past the last index, 3: it is dropped, ListIndex
    // becomes -1 and the text stays.
    QTest::newRow("in range") << 2 << QString() << 2 << "Brown";
    QTest::newRow("beyond the list") << 7 << QString() << -1 << "Bound Combo";
    QTest::newRow("none") << -1 << QString() << -1 << "Bound Combo";
    // Without a stored index the default 0 applies, which selects the first entry. That is the
    // NULL value shown as empty, so the text changes from "Bound Combo" to an empty one.
    QTest::newRow("not stored") << kNotStored << QString() << 0 << "";
    // A value the data source put there stays, in the list or not.
    QTest::newRow("in range, a bound value") << 2 << "Hazel" << -1 << "Hazel";
    QTest::newRow("not stored, a bound value") << kNotStored << "Hazel" << -1 << "Hazel";
    QTest::newRow("not stored, a bound value the list lacks")
        << kNotStored << "Violet" << -1 << "Violet";
}

void TestCodepick::storedListIndexAppliesAfterReload() {
    QFETCH(int, stored);
    QFETCH(QString, sourceValue);
    QFETCH(int, after);
    QFETCH(QString, text);
    CodeFile file;
    Host host;
    QList<std::pair<QString, VariantValue>> bag{
        {QStringLiteral("strcodetype"), VariantValue(QStringLiteral("EYECOLOR"))}};
    if (stored != kNotStored)
        bag.append({QStringLiteral("listindex"), VariantValue(std::int16_t(stored))});
    host.site().load(bagOf(bag).get());
    PropertyBinding bound(ComPtr<IDispatch>(host.control()), u"Text");
    // Tests for a null string, not an empty one, so a row could still have the source write an
    // empty text.
    if (sourceValue.isNull()) {
        // kept while the list is empty
        QCOMPARE(host.get(u"ListIndex").toInt32(), stored == kNotStored ? 0 : stored);
    } else {
        bound.setValue(sourceValue);
    }
    host.takeLog();
    host.putRef(u"objDatabase", file.object());
    QCOMPARE(host.get(u"ListIndex").toInt32(), after);
    QCOMPARE(host.get(u"Text").toString(), text);
    QCOMPARE(host.combo()->currentText(), text);
    // Applying the stored index changes ListIndex and Text without notifying either. Otherwise the
    // binding would count the text as an edit, and merely opening a form would mark its record as
    // changed.
    QCOMPARE(host.takeLog(), QStringList{changed(dispid::kObjDatabase)});
    QVERIFY(!bound.isChanged());
    // The index was used up by the first load. This reload refills the list with nothing selected,
    // while the text that the index brought in stays.
    host.reload();  // applied once only
    QCOMPARE(host.get(u"ListIndex").toInt32(), -1);
    QCOMPARE(host.get(u"Text").toString(), text);
}

void TestCodepick::reloadFailuresReachTheCaller() {
    Host host;
    host.site().initNew();
    host.put(u"strCodeType", VariantValue(QStringLiteral("EYECOLOR")));
    // The code type is set but no database is. The reload then fails with the control's own error
    // and does not pass for an empty list.
    const auto [status, description] = failureOf([&] { host.reload(); });
    QCOMPARE(status, kNoDatabaseError);
    QVERIFY2(description.contains(u"objDatabase is not set"), qPrintable(description));
    // Setting nothing fails the setter, which has stored it all the same.
    QCOMPARE(failureOf([&] { host.putRef(u"objDatabase", VariantValue(ComPtr<IDispatch>())); }).first,
             kNoDatabaseError);
    QCOMPARE(host.list(), QStringList());

    // The provider's own message: a file without the code table.
    QTemporaryDir folder;
    dao::Database empty = dao::CreateDatabase(folder.filePath(QStringLiteral("empty.mdb")));
    const auto [noTable, message] =
        failureOf([&] { host.putRef(u"objDatabase", VariantValue(dao::automation::wrapDatabase(empty))); });
    // The failure starts in the database object and passes through the reload and the objDatabase
    // setter with its status and message intact.
    QCOMPARE(noTable, sql::status::kErrorsInCommand);
    QVERIFY2(message.contains(u"no such table: Code10"), qPrintable(message));

    // A value the database object cannot hand over ends the reload there, the entries read
    // before it in the list.
    dao::Database odd = dao::CreateDatabase(folder.filePath(QStringLiteral("odd.mdb")));
    // Columns without a declared type take the text values and the binary one as they are. The
    // binary value sorts after the texts, so Blue and Grey are already in the list when the third
    // row cannot be converted.
    odd.Execute(QStringLiteral("CREATE TABLE Code10 (CodeType10, CodeValue10)"));
    odd.Execute(QStringLiteral("INSERT INTO Code10 VALUES ('EYECOLOR', 'Blue'), ('EYECOLOR', 'Grey'), "
                               "('EYECOLOR', X'FF00')"));
    host.put(u"Text", VariantValue(QStringLiteral("Grey")));
    QCOMPARE(failureOf([&] { host.putRef(u"objDatabase", VariantValue(dao::automation::wrapDatabase(odd))); }).first,
             kTypeMismatch);
    QCOMPARE(host.list(), QStringList({QStringLiteral("Blue"), QStringLiteral("Grey")}));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Grey"));
}

void TestCodepick::theListHoldsAtMost32767Values_data() {
    QTest::addColumn<int>("values");
    // 32767 is 2^15 - 1, the largest signed 16-bit number. One more, 32768, would read as -32768
    // in a 16-bit count.
    QTest::newRow("as many as it holds") << 32767;
    QTest::newRow("one more") << 32768;
    QTest::newRow("many more") << 40000;
}

// ListCount and ListIndex are 16-bit: a code type with more values than they can count fills
// the list as far as they can and fails the reload, instead of counting wrong.
void TestCodepick::theListHoldsAtMost32767Values() {
    QFETCH(int, values);
    CodeFile file;
    // Generates the numbers from 1 to the row's count. The padding to five digits makes text order
    // equal number order, since "00002" sorts before "00010" while "2" would sort after "10". The
    // last entry that fits is therefore "32767".
    file.database().Execute(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Code10 SELECT 'MANY', printf('%05d', i) FROM n")
            .arg(values));
    Host host;
    host.site().initNew();
    host.put(u"strCodeType", VariantValue(QStringLiteral("MANY")));
    // The setter reloads the list itself, so an overflow surfaces here, and kOk stands for a load
    // that fitted.
    const auto [status, description] =
        failureOf([&] { host.putRef(u"objDatabase", file.object()); });
    if (values <= 32767) {
        QCOMPARE(status, kOk);
    } else {
        QCOMPARE(status, Status(0x800A0006));  // Overflow
        QVERIFY2(description.contains(u"32,767") && description.contains(u"'MANY'"),
                 qPrintable(description));
    }
    // The count is the same in the three rows: when there are too many values the list is cut at
    // the limit and kept, not emptied.
    QCOMPARE(host.get(u"ListCount").toInt32(), 32767);
    QCOMPARE(host.list().last(), QStringLiteral("32767"));
    // Indexes start at 0, so 32766 is the last of 32767 entries, and selecting it puts that
    // entry's text into Text.
    host.put(u"ListIndex", VariantValue(std::int16_t(32766)));
    QCOMPARE(host.get(u"ListIndex").toInt32(), 32766);
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("32767"));
}

void TestCodepick::mouseChoiceRaisesClickThenNotifiesText() {
    CodeFile file;
    Host host;
    host.showList(file, QStringLiteral("EYECOLOR"));
    PropertyBinding bound(ComPtr<IDispatch>(host.control()), u"Text");
    host.takeLog();

    host.choose(3);
    // The order is part of the contract: the Click event comes first and the change of Text after
    // it.
    QCOMPARE(host.takeLog(), QStringList({QStringLiteral("Click"), changed(dispid::kText)}));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Hazel"));
    QCOMPARE(host.get(u"ListIndex").toInt32(), 3);
    // A choice by the user marks the bound value as changed, unlike an index or text that arrives
    // by loading or from the source.
    QVERIFY(bound.isChanged());
    QCOMPARE(bound.value(), QVariant(QStringLiteral("Hazel")));
}

void TestCodepick::typingNotifiesTextWithoutAnEvent() {
    Host host;
    host.site().initNew();
    host.show();
    host.site().window()->setFocus();
    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, host.combo());
    // End moves the cursor behind the text, so Backspace removes the o of "Combo" and s makes it
    // "Combs". Those are two edits, hence two notifications; End itself changes nothing.
    QTest::keyClick(focused, Qt::Key_End);
    QTest::keyClick(focused, Qt::Key_Backspace);
    QTest::keyClicks(focused, QStringLiteral("s"));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Bound Combs"));
    // The key events are logged between the notifications, so the log is searched and counted, not
    // compared as a whole.
    const QStringList log = host.takeLog();
    QCOMPARE(log.count(changed(dispid::kText)), 2);
    QVERIFY(!log.contains(QStringLiteral("Click")));
    QVERIFY(!log.contains(QStringLiteral("Change")));

    // The double click lands on the line edit inside the combo, and the control still has to
    // report it as its own event.
    QTest::mouseDClick(host.combo()->lineEdit(), Qt::LeftButton);
    QVERIFY(host.takeLog().contains(QStringLiteral("DblClick")));
}

void TestCodepick::aLongValueShowsItsStart_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("set by the host") << "set";
    QTest::newRow("kept by a reload") << "reload";
    QTest::newRow("chosen from the list") << "chosen";
    QTest::newRow("typed, then left") << "typed";
}

// A value wider than the combo shows its start, as a closed combo does, not its end.
void TestCodepick::aLongValueShowsItsStart() {
    QFETCH(QString, how);
    const QString value = QStringLiteral("Strawberry blond");
    CodeFile file;
    Host host;
    auto* elsewhere = new QLineEdit(&host.window());
    elsewhere->move(0, 100);
    host.showList(file, QStringLiteral("LONG"));
    // A twip is 1/1440 inch, so 1455 twips are 97 pixels at 96 dots per inch, too narrow for the
    // value.
    forms::placeTwips(host.site().window(), 0, 0, 1455, 315);
    QComboBox* combo = host.combo();
    if (how == u"set") {
        host.put(u"Text", VariantValue(value));
    } else if (how == u"reload") {
        host.put(u"Text", VariantValue(value));
        host.reload();
    } else if (how == u"chosen") {
        host.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window()));
        combo->setFocus();
        // Entry 0 of LONG is Civil partnership, so entry 1 is the value under test.
        host.choose(1);
    } else {
        combo->setFocus();
        // Selects the present text first, so that the typed value replaces it. Leaving the field
        // afterwards is part of the case: the start has to be shown once the focus has gone.
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(combo, value);
        elsewhere->setFocus();
    }
    QCOMPARE(host.get(u"Text").toString(), value);
    QLineEdit* edit = combo->lineEdit();
    // Confirms the precondition: were the value to fit, its start would be visible whatever the
    // control did.
    QVERIFY(edit->fontMetrics().horizontalAdvance(value) > edit->width());
    combo->grab();  // the line edit scrolls its text as it paints it
    // Asks which character is at the left edge. Position 0 means that the text has not scrolled; a
    // field showing its end would give a higher number.
    QCOMPARE(edit->cursorPositionAt(QPoint(1, edit->height() / 2)), 0);
}

void TestCodepick::keyHandlersDecideWhatTheComboGets() {
    Host host;
    host.site().initNew();
    host.show();
    host.put(u"Text", VariantValue(QString()));
    QList<std::pair<int, int>> downs;
    QList<std::pair<int, int>> ups;
    host.site().onEvent(eventid::kKeyDown, [&](EventArguments& args) { downs.append({args.int16(0), args.int16(1)}); });
    host.site().onEvent(eventid::kKeyUp, [&](EventArguments& args) { ups.append({args.int16(0), args.int16(1)}); });
    host.site().onEvent(eventid::kKeyPress, [&](EventArguments& args) {
        // The argument is a reference into the event, so the control goes on with what is assigned
        // here: 0 drops the character, and 'a' (97) becomes 97 - 97 + 65 = 65, 'A'. That is how
        // typing axb leaves AB.
        std::int16_t& keyAscii = args.int16(0);
        if (keyAscii == 'x')
            keyAscii = 0;  // kept out
        else if (keyAscii >= 'a' && keyAscii <= 'z')
            keyAscii = std::int16_t(keyAscii - 'a' + 'A');
    });
    host.site().window()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("axb"));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("AB"));
    // KeyDown reports key codes, not characters, so unshifted letters appear as capitals with a
    // shift state of 0. The x is reported down and up too, as it is dropped in between, at
    // KeyPress.
    QCOMPARE(downs, (QList<std::pair<int, int>>{{'A', 0}, {'X', 0}, {'B', 0}}));
    QCOMPARE(ups, downs);

    // A key code set to 0 at KeyDown keeps the key out, its character with it.
    host.site().onEvent(eventid::kKeyDown, [](EventArguments& args) {
        // Both arguments are tested: the second is 1 while Shift is held, as in the two key clicks
        // below. Setting the first to 0 cancels the C, while the D passes unchanged and gives ABD.
        if (args.int16(0) == 'C' && args.int16(1) == 1)
            args.int16(0) = 0;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ShiftModifier);
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("ABD"));
}

void TestCodepick::anyHeightGivesOneComboHigh_data() {
    QTest::addColumn<int>("heightTwips");
    QTest::newRow("one twip") << 1;
    QTest::newRow("the combo's design") << 315;
    QTest::newRow("the control's design") << 435;
    QTest::newRow("tall") << 3000;
}

void TestCodepick::anyHeightGivesOneComboHigh() {
    QFETCH(int, heightTwips);
    Host host;
    host.site().initNew();
    host.show();
    QWidget* window = host.site().window();
    QComboBox* combo = host.combo();
    forms::placeTwips(window, 120, 120, 1455, heightTwips);
    QCOMPARE(window->width(), forms::twipsToPixelsX(1455, window));
    // The width is taken as asked but the height is the combo's own. At 96 dots per inch 3000
    // twips would be 200 pixels and 1 twip less than one, and both end at the size hint.
    QCOMPARE(window->height(), combo->sizeHint().height());
    QCOMPARE(combo->geometry(), QRect(0, 0, window->width(), window->height()));

    // A bigger font makes a higher combo, and the control follows.
    const int before = window->height();
    host.putRef(u"Font", VariantValue(makeFont({QStringLiteral("Sans"), 24, 400, 0, false, false, false})));
    QVERIFY(window->height() > before);
    QCOMPARE(combo->geometry(), QRect(0, 0, window->width(), window->height()));
}

void TestCodepick::boundTextFollowsTheDataSource() {
    Host host;
    host.site().initNew();
    host.show();
    PropertyBinding bound(ComPtr<IDispatch>(host.control()), u"Text");
    int edits = 0;
    // Counts what the binding takes for edits by the user. Values that the source writes itself
    // must not add to it, or moving between records would mark them as changed.
    QObject::connect(&bound, &PropertyBinding::changed, [&] { ++edits; });

    bound.setValue(QStringLiteral("Hazel"));  // the source moves to a record
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Hazel"));
    QVERIFY(!bound.isChanged());
    bound.setValue(QVariant());  // NULL
    QCOMPARE(host.get(u"Text").toString(), QString());
    QCOMPARE(edits, 0);

    host.site().window()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Grey"));
    QVERIFY(bound.isChanged());
    // Four keys give four edits, because the binding hears of the change at each character and not
    // once at the end.
    QCOMPARE(edits, 4);
    QCOMPARE(bound.value(), QVariant(QStringLiteral("Grey")));

    // A source that cannot be edited refuses a host's change of the bound property, not its own.
    bound.clearChanged();
    bound.setEditable(false);
    // While the binding refuses edits, a host's change of Text is dropped without an error, but
    // setValue, the source's own way in, still gets through.
    host.put(u"Text", VariantValue(QStringLiteral("Blue")));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Grey"));
    bound.setValue(QStringLiteral("Amber"));
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Amber"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s"));  // typed: nothing to write
    QVERIFY(!bound.isChanged());
    QCOMPARE(edits, 4);
    // A binding looks its property up when it is created, so a wrong name fails at once and not at
    // the first value.
    QCOMPARE(failureOf([&] { PropertyBinding(ComPtr<IDispatch>(host.control()), u"NoSuchProperty"); }).first,
             kUnknownName);
}

void TestCodepick::whatTheSourceCannotStoreCannotBeTypedOrChosen_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("typing") << "type";
    QTest::newRow("pasting") << "paste";
    QTest::newRow("Down") << "down";
    QTest::newRow("Page Down") << "page down";
    QTest::newRow("the wheel") << "wheel";
    QTest::newRow("choosing from the list") << "list";
}

// While its data source cannot store a value, the combo is read-only: whatever the user does,
// it keeps showing the source's value. Once the source can, the same action changes it.
void TestCodepick::whatTheSourceCannotStoreCannotBeTypedOrChosen() {
    QFETCH(QString, action);
    CodeFile file;
    Host host;
    host.showList(file, QStringLiteral("EYECOLOR"));
    host.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host.window()));
    PropertyBinding bound(ComPtr<IDispatch>(host.control()), u"Text");
    QComboBox* combo = host.combo();
    // The same action runs twice, first refused and then allowed. Without the second run, an
    // action that did nothing at all would pass the first half.
    const auto act = [&] {
        combo->setFocus();
        if (action == u"type") {
            QTest::keyClicks(combo, QStringLiteral("x"));
        } else if (action == u"paste") {
            QGuiApplication::clipboard()->setText(QStringLiteral("Blue"));
            QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
        } else if (action == u"down") {
            QTest::keyClick(combo, Qt::Key_Down);
        } else if (action == u"page down") {
            QTest::keyClick(combo, Qt::Key_PageDown);
        } else if (action == u"wheel") {
            // A delta of -120 is one notch of the wheel towards the user, which moves an editable
            // combo to a later entry.
            const QPointF at = combo->rect().center();
            QWheelEvent wheel(at, combo->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
        } else {
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
            // While the combo is read-only the list does not open, and the keys for it are not
            // sent. Once editing is allowed, Down and Return choose an entry.
            if (combo->view()->isVisible()) {
                QTest::keyClick(combo->view(), Qt::Key_Down);
                QTest::keyClick(combo->view(), Qt::Key_Return);
            }
        }
    };

    bound.setEditable(false);
    // The source can still write its own value although it refuses edits.
    bound.setValue(QStringLiteral("Brown"));
    host.takeLog();
    act();
    QCOMPARE(host.get(u"Text").toString(), QStringLiteral("Brown"));
    QCOMPARE(combo->currentText(), QStringLiteral("Brown"));
    QVERIFY(combo->lineEdit()->isReadOnly());
    QVERIFY(!combo->view()->isVisible());
    // The actions by key may still log key events, so just the absence of a Text notification is
    // checked.
    QVERIFY(!host.takeLog().contains(changed(dispid::kText)));
    QVERIFY(!bound.isChanged());

    bound.setEditable(true);
    act();
    // The actions end with different texts, so the check is that the source's value was replaced,
    // not by what.
    QVERIFY(host.get(u"Text").toString() != QStringLiteral("Brown"));
    QVERIFY(!combo->lineEdit()->isReadOnly());
    QVERIFY(bound.isChanged());
}

void TestCodepick::selfRegistrationLeavesTheRegistryAsItWas() {
    using namespace pubs::com::testing;
    ScopedRegistry registry;
    // An entry of some other component. Registering and unregistering the control has to leave it,
    // and the file as a whole, byte for byte as written here.
    const QByteArray before = "[Class {00000000-0000-0000-0000-000000000001}]\nLibrary=/opt/other.so\n";
    registry.write(before);
    const RegsvrRun registered = runRegsvr({QStringLiteral("--registry"), registry.path(), QStringLiteral(CODEPICK_LIBRARY)});
    QVERIFY2(registered.exitCode == 0, qPrintable(registered.output));

    const RegistryFile file(registry.path());
    // The ProgID is looked up in small letters to show that its case does not matter.
    QCOMPARE(file.findProgId(u"codepick.ctlboundcombo"), kCtlBoundComboClassId);
    const auto control = file.findClass(kCtlBoundComboClassId);
    QVERIFY(control);
    // The registry holds an absolute path, so finding the library does not depend on the directory
    // a host was started in.
    QCOMPARE(control->library, QFileInfo(QStringLiteral(CODEPICK_LIBRARY)).absoluteFilePath());
    QCOMPARE(control->threadingModel, QStringLiteral("Apartment"));
    QCOMPARE(control->typeLibrary, kLibraryId);
    const auto library = file.findTypeLibrary(kLibraryId);
    QVERIFY(library);
    QCOMPARE(library->name, QStringLiteral("Codepick"));
    QCOMPARE(library->version, QStringLiteral("1.0"));
    QCOMPARE(library->locale, 1033u);

    // The toolbox picture: a 16 by 15 BMP of 4 bits a pixel, in the standard colours.
    const QByteArray& bitmap = control->toolboxBitmap;
    QVERIFY(bitmap.startsWith("BM"));
    // Offset 28 of a BMP holds the bits per pixel: 14 bytes of file header, then 14 into the info
    // header, in little-endian order. It is read from the raw bytes because a decoded QImage need
    // not keep the file's depth.
    QCOMPARE(qFromLittleEndian<quint16>(bitmap.constData() + 28), quint16(4));
    const QImage picture = QImage::fromData(bitmap, "BMP");
    QCOMPARE(picture.size(), QSize(16, 15));
    QVERIFY(picture.colorCount() <= 16);

    const RegsvrRun unregistered =
        runRegsvr({QStringLiteral("-u"), QStringLiteral("--registry"), registry.path(), QStringLiteral(CODEPICK_LIBRARY)});
    QVERIFY2(unregistered.exitCode == 0, qPrintable(unregistered.output));
    QCOMPARE(registry.read(), before);
}

// Creates the QApplication that the widgets need and runs the slots. The include after it brings
// in moc's output, which is necessary because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(TestCodepick)
#include "tst_codepick.moc"
