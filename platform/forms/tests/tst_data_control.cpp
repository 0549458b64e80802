#include "platform/com/property_binding.h"
#include "platform/forms/bound_control.h"
#include "platform/forms/control_site.h"
#include "platform/forms/data_control.h"
#include "platform/forms/testing/form_checks.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/error.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace pubs;
using forms::DataControl;
using forms::Navigation;
using forms::RowEditMode;

namespace {

const QString kName = QStringLiteral("name");
const QString kCity = QStringLiteral("city");

// Rows kept in memory behind the record-source interface, behaving as the object models' record
// sets do (a move drops an unwritten edit; a failed update keeps it), so the binding is seen
// working with nothing of an engine beneath it. It refuses to write a row without a name, and
// logs what the data control asked of it.
class MemoryRows final : public forms::RecordSource {
public:
    explicit MemoryRows(DataControl& control) : control_(control) {}

    QList<QVariantMap> rows{{{"id", 1}, {"name", "Alpha"}, {"city", "Boston"}},
                            {{"id", 2}, {"name", "Beta"}, {"city", QVariant()}},
                            {{"id", 3}, {"name", "Gamma"}, {"city", "Paris"}}};
    QStringList calls;
    bool currentGone = false;  // the current row was deleted

    bool atStart() const override { return at_ < 0 || rows.isEmpty(); }
    bool atEnd() const override { return at_ >= rows.size() || rows.isEmpty(); }
    void moveFirst() override { moveTo(0); }
    void movePrevious() override { moveTo(at_ - 1); }
    void moveNext() override { moveTo(at_ + 1); }
    void moveLast() override { moveTo(int(rows.size()) - 1); }

    QVariant value(const QString& field) const override {
        if (mode_ == RowEditMode::Adding)
            return edited_.value(field);
        checkRow();
        return rows[at_].value(field);
    }
    void setValue(const QString& field, const QVariant& value) override {
        calls.append(QStringLiteral("set %1=%2").arg(field, value.toString()));
        edited_[field] = value;
    }
    bool updatable() const override { return true; }
    RowEditMode editMode() const override { return mode_; }
    void edit() override {
        checkRow();
        calls.append(QStringLiteral("edit"));
        edited_ = rows[at_];
        mode_ = RowEditMode::Editing;
    }
    void update() override {
        calls.append(QStringLiteral("update"));
        if (edited_.value(kName).toString().isEmpty())
            throw sql::Error::layer(7, QStringLiteral("A row needs a name."), QStringLiteral("MemoryRows"));
        if (mode_ == RowEditMode::Adding) {
            rows.append(edited_);
            at_ = int(rows.size()) - 1;
        } else {
            rows[at_] = edited_;
        }
        mode_ = RowEditMode::None;
    }
    void cancelUpdate() override {
        calls.append(QStringLiteral("cancel"));
        mode_ = RowEditMode::None;
        edited_ = {};
    }
    // No one else writes these rows, so no update meets a row changed since it was read.
    QVariant originalValue(const QString& field) const override { return value(field); }
    QVariant storedValue(const QString&) const override { return {}; }
    bool storedRowGone() const override { return false; }
    void resyncUnderlyingValues() override {}

    // What a window's code does through the object model, which tells the data control.
    void addNew() {
        edited_ = {};
        mode_ = RowEditMode::Adding;
        control_.currentRowChanged();
    }
    void updateFromCode() {
        control_.rowAboutToBeWritten();
        update();
        control_.currentRowChanged();
    }

private:
    void moveTo(int row) {
        mode_ = RowEditMode::None;
        currentGone = false;
        at_ = qBound(-1, row, int(rows.size()));
    }
    void checkRow() const {
        if (atStart() || atEnd() || currentGone)
            throw sql::Error::layer(sql::status::kNoCurrentRecord, QStringLiteral("No current row."),
                                    QStringLiteral("MemoryRows"));
    }

    DataControl& control_;
    int at_ = 0;
    RowEditMode mode_ = RowEditMode::None;
    QVariantMap edited_;
};

// A window with two labelled boxes bound to a data control over MemoryRows.
struct Form {
    Form() {
        auto* layout = new QVBoxLayout(&window);
        for (QLineEdit* box : {txtName, txtCity}) {
            auto* label = new QLabel(box == txtName ? QStringLiteral("Name") : QStringLiteral("City"));
            label->setBuddy(box);
            box->setAccessibleName(label->text());
            layout->addWidget(label);
            layout->addWidget(box);
        }
        txtName->setObjectName(QStringLiteral("txtName"));
        txtCity->setObjectName(QStringLiteral("txtCity"));
        layout->addWidget(data);
        data->setCaption(QStringLiteral("Places"));
        data->bind(txtName, kName);
        data->bind(txtCity, kCity);
    }

    // Opens the rows and shows the window, the focus in the name box.
    bool open() {
        auto memory = std::make_unique<MemoryRows>(*data);
        rows = memory.get();
        data->setRecordSource(std::move(memory));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        txtName->setFocus();
        return true;
    }

    QStringList shown() const { return {txtName->text(), txtCity->text()}; }
    void move(Navigation to) { QTest::mouseClick(data->button(to), Qt::LeftButton); }

    QWidget window;
    QLineEdit* txtName = new QLineEdit;
    QLineEdit* txtCity = new QLineEdit;
    DataControl* data = new DataControl;
    MemoryRows* rows = nullptr;
};

}  // namespace

// The one binding mechanism of the data controls, on rows kept in memory: its navigation bar,
// the bound controls following the current row, edits marked and written when it moves on.
class TestDataControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void navigationBar();
    void movesShowEachRow_data();
    void movesShowEachRow();
    void anEditIsWrittenToTheRowItWasMadeOn_data();
    void anEditIsWrittenToTheRowItWasMadeOn();
    void saveRowWritesOnlyWhenSomethingChanged();
    void failedWriteKeepsTheRowAndTheEdits();
    void escapeDropsTheRowsEdits();
    void rowsAddedAndWrittenByTheWindowsCode();
    void noCurrentRowLeavesTheControlsEmptyAndLocked();
    void placedControlsPropertyIsBound();
};

// Four buttons around the caption, named for screen readers, out of the tab order, pressed by
// keys from any box; disabled until there are rows.
void TestDataControl::navigationBar() {
    Form form;
    form.data->resize(400, 22);
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    QList<QWidget*> leftToRight;
    for (Navigation to : forms::kNavigations) {
        QToolButton* button = form.data->button(to);
        QCOMPARE(button->accessibleName(), forms::navigationCaption(to));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->isEnabled());
        QVERIFY2(button->toolTip().startsWith(forms::navigationCaption(to) + QStringLiteral(" (")),
                 qPrintable(button->toolTip()));
        QVERIFY(!button->icon().pixmap(16, 16).isNull());
        leftToRight.append(button);
    }
    auto* caption = form.data->findChild<QLabel*>();
    leftToRight.insert(2, caption);
    for (int i = 1; i < leftToRight.size(); ++i)
        QVERIFY(leftToRight[i - 1]->geometry().right() < leftToRight[i]->geometry().left());
    QCOMPARE(caption->text(), QStringLiteral("Places"));
    QCOMPARE(form.data->accessibleName(), QStringLiteral("Places"));
    QCOMPARE(form.shown(), QStringList(2));
    QVERIFY(form.txtName->isReadOnly());
    QCOMPARE(forms::tabOrder(form.txtName), (QStringList{"txtName", "txtCity"}));
    const QStringList unnamed = forms::accessibilityProblems(form.window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));

    QVERIFY(form.open());
    for (Navigation to : forms::kNavigations)
        QVERIFY(form.data->button(to)->isEnabled());
    QCOMPARE(form.shown(), (QStringList{"Alpha", "Boston"}));
    QVERIFY(!form.txtName->isReadOnly());
}

void TestDataControl::movesShowEachRow_data() {
    QTest::addColumn<QList<Navigation>>("moves");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QStringList>("shown");
    const QStringList alpha{"Alpha", "Boston"}, beta{"Beta", ""}, gamma{"Gamma", "Paris"};
    const struct {
        const char* name;
        QList<Navigation> moves;
        QStringList shown;
    } cases[] = {
        {"Next", {Navigation::Next}, beta},
        {"Last", {Navigation::Last}, gamma},
        {"Next on the last row", {Navigation::Last, Navigation::Next, Navigation::Next}, gamma},
        {"Previous on the first row", {Navigation::Previous, Navigation::Previous}, alpha},
        {"Last, Previous", {Navigation::Last, Navigation::Previous}, beta},
        {"Next, First", {Navigation::Next, Navigation::First}, alpha},
    };
    for (const auto& c : cases) {
        QTest::addRow("%s, clicked", c.name) << c.moves << false << c.shown;
        QTest::addRow("%s, by key", c.name) << c.moves << true << c.shown;
    }
}

// A NULL shows as an empty box, and showing a row is no change: nothing is edited or written.
void TestDataControl::movesShowEachRow() {
    QFETCH(QList<Navigation>, moves);
    QFETCH(bool, byKey);
    QFETCH(QStringList, shown);
    Form form;
    QVERIFY(form.open());
    forms::MessageRecorder messages;
    for (Navigation to : moves) {
        if (!byKey) {
            form.move(to);
            continue;
        }
        const QKeySequence key = form.data->actions()[int(to)]->shortcut();
        QTest::keyClick(form.txtCity, key[0].key(), key[0].keyboardModifiers());
    }
    QCOMPARE(form.shown(), shown);
    QVERIFY(form.rows->calls.isEmpty());
    QVERIFY(!form.data->isRowChanged());
    QVERIFY(messages.requests().isEmpty());
}

void TestDataControl::anEditIsWrittenToTheRowItWasMadeOn_data() {
    QTest::addColumn<Navigation>("to");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("Next") << Navigation::Next << "Gamma";
    QTest::newRow("Previous") << Navigation::Previous << "Alpha";
    QTest::newRow("First") << Navigation::First << "Alpha";
    QTest::newRow("Last") << Navigation::Last << "Gamma";
}

// The user's change marks the row edited at once; the move writes the changed field alone into
// the row it was made on, then shows the row moved to.
void TestDataControl::anEditIsWrittenToTheRowItWasMadeOn() {
    QFETCH(Navigation, to);
    QFETCH(QString, shownAfter);
    Form form;
    QVERIFY(form.open());
    form.move(Navigation::Next);
    forms::retype(form.txtCity, QStringLiteral("Reno"));
    QCOMPARE(form.rows->editMode(), RowEditMode::Editing);
    QCOMPARE(form.rows->calls, QStringList{"edit"});
    QVERIFY(form.data->isRowChanged());

    form.move(to);
    QCOMPARE(form.rows->calls, (QStringList{"edit", "set city=Reno", "update"}));
    QCOMPARE(form.rows->rows[1].value(kCity), QVariant(QStringLiteral("Reno")));
    QCOMPARE(form.rows->rows[0].value(kCity), QVariant(QStringLiteral("Boston")));
    QCOMPARE(form.rows->rows[2].value(kCity), QVariant(QStringLiteral("Paris")));
    QCOMPARE(form.txtName->text(), shownAfter);
    QVERIFY(!form.data->isRowChanged());
}

void TestDataControl::saveRowWritesOnlyWhenSomethingChanged() {
    Form form;
    QVERIFY(form.open());
    form.data->saveRow();
    QVERIFY(form.rows->calls.isEmpty());
    QTest::keyClicks(form.txtName, QStringLiteral("!"));
    form.data->saveRow();
    QCOMPARE(form.rows->calls, (QStringList{"edit", "set name=Alpha!", "update"}));
    QCOMPARE(form.shown(), (QStringList{"Alpha!", "Boston"}));
    form.data->saveRow();
    QCOMPARE(form.rows->calls.size(), 3);
}

// A write refused on a move is reported once; the row, its edit and the boxes stay, and the
// next move writes the corrected row. saveRow() throws the refusal to its caller.
void TestDataControl::failedWriteKeepsTheRowAndTheEdits() {
    Form form;
    QVERIFY(form.open());
    forms::MessageRecorder messages;
    forms::retype(form.txtCity, QStringLiteral("Oslo"));
    forms::retype(form.txtName, QString());
    form.move(Navigation::Next);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests()[0].text, QStringLiteral("7\r\nA row needs a name."));
    QCOMPARE(form.shown(), (QStringList{"", "Oslo"}));
    QCOMPARE(form.rows->editMode(), RowEditMode::Editing);
    QCOMPARE(form.rows->rows[0].value(kName), QVariant(QStringLiteral("Alpha")));
    QVERIFY_THROWS_EXCEPTION(sql::Error, form.data->saveRow());
    QCOMPARE(messages.requests().size(), 1);

    forms::retype(form.txtName, QStringLiteral("Aleph"));
    form.move(Navigation::Next);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(form.rows->rows[0].value(kName), QVariant(QStringLiteral("Aleph")));
    QCOMPARE(form.rows->rows[0].value(kCity), QVariant(QStringLiteral("Oslo")));
    QCOMPARE(form.shown(), (QStringList{"Beta", ""}));
}

// Escape from any box is the way on from a write that cannot succeed: the row's edits go, the
// boxes show the row as stored, and the next move writes nothing.
void TestDataControl::escapeDropsTheRowsEdits() {
    Form form;
    QVERIFY(form.open());
    forms::MessageRecorder messages;
    forms::retype(form.txtCity, QStringLiteral("Oslo"));
    forms::retype(form.txtName, QString());
    form.move(Navigation::Next);
    QCOMPARE(messages.requests().size(), 1);  // refused: a row needs a name

    QTest::keyClick(form.txtCity, Qt::Key_Escape);
    QCOMPARE(form.shown(), (QStringList{"Alpha", "Boston"}));
    QCOMPARE(form.rows->editMode(), RowEditMode::None);
    QVERIFY(!form.data->isRowChanged());
    form.rows->calls.clear();
    form.move(Navigation::Next);
    QCOMPARE(form.rows->calls, QStringList());
    QCOMPARE(form.shown(), (QStringList{"Beta", ""}));
    QCOMPARE(form.rows->rows[0].value(kCity), QVariant(QStringLiteral("Boston")));
    QCOMPARE(messages.requests().size(), 1);
}

// A row the window's code adds shows empty; a move drops it while nothing was typed in, and the
// code's own write takes what was typed.
void TestDataControl::rowsAddedAndWrittenByTheWindowsCode() {
    Form form;
    QVERIFY(form.open());
    forms::retype(form.txtCity, QStringLiteral("Unsaved"));
    form.rows->addNew();
    QCOMPARE(form.shown(), QStringList(2));
    QVERIFY(!form.data->isRowChanged());
    QVERIFY(!form.txtName->isReadOnly());
    form.move(Navigation::Next);
    QCOMPARE(form.rows->rows.size(), 3);
    QCOMPARE(form.rows->rows[0].value(kCity), QVariant(QStringLiteral("Boston")));

    form.rows->addNew();
    QTest::keyClicks(form.txtName, QStringLiteral("Delta"));
    QCOMPARE(form.rows->editMode(), RowEditMode::Adding);
    form.rows->updateFromCode();
    QCOMPARE(form.rows->rows.size(), 4);
    QCOMPARE(form.rows->rows[3].value(kName), QVariant(QStringLiteral("Delta")));
    QCOMPARE(form.rows->rows[3].value(kCity), QVariant());
    QCOMPARE(form.shown(), (QStringList{"Delta", ""}));
    QVERIFY(!form.data->isRowChanged());
}

void TestDataControl::noCurrentRowLeavesTheControlsEmptyAndLocked() {
    Form form;
    QVERIFY(form.open());
    forms::MessageRecorder messages;
    form.rows->currentGone = true;  // deleted by the window's code: no row until the next move
    form.data->currentRowChanged();
    QCOMPARE(form.shown(), QStringList(2));
    QVERIFY(form.txtName->isReadOnly());
    form.move(Navigation::Next);
    QCOMPARE(form.shown(), (QStringList{"Beta", ""}));

    form.rows->rows.clear();
    form.move(Navigation::First);
    QCOMPARE(form.shown(), QStringList(2));
    QVERIFY(form.txtCity->isReadOnly());
    // No rows: nowhere to move, and a screen reader hears the buttons off.
    for (Navigation to : forms::kNavigations) {
        QVERIFY(!form.data->button(to)->isEnabled());
        QTest::keyClick(form.txtName, Qt::Key_PageDown, Qt::ControlModifier);
    }
    form.data->saveRow();
    QVERIFY(messages.requests().isEmpty());
    QVERIFY(!form.rows->calls.contains(QStringLiteral("update")));
    // A row the window's code adds brings them back.
    form.rows->addNew();
    for (Navigation to : forms::kNavigations)
        QVERIFY(form.data->button(to)->isEnabled());
}

// A placed control's bindable property is bound as a box is: here Codepick's combo, whose Text
// property notifies its changes.
void TestDataControl::placedControlsPropertyIsBound() {
    Form form;
    forms::ControlSite site(u"Codepick.ctlBoundCombo", &form.window);
    site.initNew();
    form.window.layout()->addWidget(site.window());
    com::PropertyBinding text(com::ComPtr<com::IDispatch>(site.object()), u"Text");
    form.data->bind(&text, kCity);
    auto* combo = site.window()->findChild<QComboBox*>();
    QVERIFY(form.open());
    QCOMPARE(combo->currentText(), QStringLiteral("Boston"));
    form.move(Navigation::Next);
    QCOMPARE(combo->currentText(), QString());  // NULL
    QVERIFY(!text.isChanged());

    combo->setFocus();
    QTest::keyClicks(combo, QStringLiteral("Rome"));
    QCOMPARE(form.rows->editMode(), RowEditMode::Editing);
    form.move(Navigation::Next);
    QCOMPARE(form.rows->rows[1].value(kCity), QVariant(QStringLiteral("Rome")));
    QCOMPARE(combo->currentText(), QStringLiteral("Paris"));
}

QTEST_MAIN(TestDataControl)
#include "tst_data_control.moc"
