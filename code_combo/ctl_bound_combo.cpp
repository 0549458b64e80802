#include "code_combo/ctl_bound_combo.h"

#include "code_combo/toolbox_picture.h"
#include "platform/com/control_object.h"
#include "platform/com/font_object.h"
#include "platform/com/server.h"
#include "platform/forms/item_views.h"
#include "platform/forms/key_relay.h"
#include "platform/forms/layout.h"
#include "platform/forms/ole_types.h"
#include "platform/forms/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <functional>
#include <optional>

namespace pubs::codepick {

namespace {

using com::ComError;
using com::ComPtr;
using com::ComString;
using com::DispatchEntry;
using com::IDispatch;
using com::InvokeKind;
using com::Status;
using com::VariantBool;
using com::VariantValue;
using forms::OleColor;

// Also the default of the stored Text in both load and save, so a control saved with this text
// leaves it out and gets it back from here. Changing it changes what such stored controls show.
const QString kInitialText = QStringLiteral("Bound Combo");
// The placeholder and the column are looked up by name in appendCodeValues, as "CodeType" and
// "CodeValue10", so a renaming has to be made in both places.
const QString kCodeQuery =
    QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType ORDER BY CodeValue10");
constexpr std::int32_t kDynaset = 2;        // the object model's dbOpenDynaset
constexpr std::int32_t kForwardOnly = 256;  // and dbForwardOnly

// cmbCodeValue: a combo box of style 0 (an editable text field with a drop-down list,
// unsorted), which keeps the colours and the font object the control's properties read.
//
// Before the user can change its text (the focus comes, a key, the wheel, the list opening, a
// click or drop on the text field) it asks mayChange(); while the answer is no it is read-only:
// the text field takes no typing, and the list neither opens nor moves.
class CodeCombo final : public QComboBox {
public:
    CodeCombo(QWidget* parent, std::function<bool()> mayChange)
        : QComboBox(parent), mayChange_(std::move(mayChange)) {
        setObjectName(QStringLiteral("cmbCodeValue"));
        setEditable(true);
        // The list holds the code values only: Enter adds nothing, and typing completes nothing.
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
        forms::announceCurrentItemOnFocus(*view());
        setEditText(kInitialText);
        fontObject_ = com::makeFont(forms::describeQFont(font()));
        connect(this, &QComboBox::activated, this, &CodeCombo::showStart);
        lineEdit()->installEventFilter(this);
    }

    OleColor backColor() const { return backColor_; }
    OleColor foreColor() const { return foreColor_; }
    // Takes both colours because the palette is built afresh from the application's each time; a
    // caller changing one passes the current value of the other. A colour that does not convert to
    // a valid QColor leaves its role at the application's default, not at the colour shown before.
    // The values themselves are kept unconverted, so a system colour reads back and is saved as
    // the same number.
    void setColors(OleColor back, OleColor fore) {
        backColor_ = back;
        foreColor_ = fore;
        QPalette colours = QApplication::palette(this);
        if (const QColor colour = forms::toQColor(back); colour.isValid())
            colours.setColor(QPalette::Base, colour);
        if (const QColor colour = forms::toQColor(fore); colour.isValid())
            colours.setColor(QPalette::Text, colour);
        setPalette(colours);
    }

    const ComPtr<IDispatch>& fontObject() const { return fontObject_; }
    // The description has to be taken before the move, which leaves the argument empty. The caller
    // makes sure the object is not null and refits the window afterwards, since a new font can
    // change the combo's height.
    void setFontObject(ComPtr<IDispatch> font) {
        setFont(forms::toQFont(com::describeFont(font.get())));
        fontObject_ = std::move(font);
    }

    // The entry whose text the combo shows becomes the selected one, none when no entry has
    // that text; the text itself, and where the user types, stay.
    void selectShownEntry() {
        // Text and cursor are read first because setCurrentIndex overwrites the field, and clears
        // it for -1. With the entries "A1" and "B2", typing "B" finds -1, and the "B" that was
        // just cleared is written back; typing "B2" selects index 1. With duplicate entries the
        // first one is selected.
        const QString text = currentText();
        const int cursor = lineEdit()->cursorPosition();
        const QSignalBlocker quiet(this);
        setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        setEditText(text);
        lineEdit()->setCursorPosition(cursor);
    }

    // A text wider than the combo shows its start, as a closed combo does, rather than the end
    // the text field scrolls to; with the focus, the whole text is selected, so that typing
    // replaces it as after a choice.
    void showStart() {
        QLineEdit* edit = lineEdit();
        if (hasFocus())
            edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
        else
            edit->setCursorPosition(0);
    }

    void showPopup() override {
        if (userMayChange())
            QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        userMayChange();
        QComboBox::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QComboBox::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            showStart();
    }
    // The keys with which a combo moves through its list.
    void keyPressEvent(QKeyEvent* event) override {
        const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                           event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        if (!userMayChange() && moves)
            return;
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (userMayChange())
            QComboBox::wheelEvent(event);
        else
            event->ignore();
    }
    // A click (a middle click pastes) or a drop on the text field.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::DragEnter))
            userMayChange();
        return QComboBox::eventFilter(watched, event);
    }

private:
    bool userMayChange() {
        const bool may = mayChange_();
        lineEdit()->setReadOnly(!may);
        return may;
    }

    std::function<bool()> mayChange_;
    OleColor backColor_ = forms::kWindowBackground;
    OleColor foreColor_ = forms::kWindowText;
    ComPtr<IDispatch> fontObject_;
};

// The control's window, holding the combo. Whatever size the host gives it, it ends up
// exactly one combo high, the combo at its top left and as wide as it.
class ControlWindow final : public QWidget {
public:
    explicit ControlWindow(std::function<bool()> mayChange)
        : combo_(new CodeCombo(this, std::move(mayChange))) {
        setObjectName(QStringLiteral("ctlBoundCombo"));
        setFocusPolicy(combo_->focusPolicy());
        setFocusProxy(combo_);
        resize(forms::twipsToPixelsX(2685), forms::twipsToPixelsY(435));
        combo_->setGeometry(0, 0, forms::twipsToPixelsX(2415), forms::twipsToPixelsY(315));
        // New entries change what the host must leave it, shown or not yet.
        for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(combo_->model(), changed, this, [this] { updateGeometry(); });
        connect(combo_->model(), &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    }

    CodeCombo* combo() const { return combo_; }

    // What the host must leave it: as wide as the combo needs to show each entry whole, one
    // combo high.
    QSize minimumSizeHint() const override {
        return {forms::fittingSize(*combo_, combo_->size()).width(), combo_->sizeHint().height()};
    }

    void fitToCombo() {
        // The combo's height follows its font.
        const int comboHeight = combo_->sizeHint().height();
        // The test ends the recursion. Given 200 by 50 and a combo height of 24, the window
        // resizes to 200 by 24; the nested call finds the height right and places the combo, and
        // the outer call then repeats the same placement without effect.
        if (height() != comboHeight)
            resize(width(), comboHeight);  // comes back here through resizeEvent
        combo_->move(0, 0);
        combo_->resize(width(), comboHeight);
    }

protected:
    void resizeEvent(QResizeEvent*) override { fitToCombo(); }
    // The combo's needs change with its entries and its font: the host's layout hears of it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            fitToCombo();
        }
        return QWidget::event(event);
    }

private:
    CodeCombo* combo_;
};

// The code-value combo: a combo box that fills itself with the code values of one code type
// from the database object its host hands it.
class ctlBoundCombo final : public com::ControlObject<ctlBoundCombo, _ctlBoundCombo> {
public:
    ctlBoundCombo()
        : ControlObject(kCtlBoundComboClassId, com::iidOf<__ctlBoundCombo>()),
          window_(new ControlWindow([this] { return propertyMayChange(dispid::kText); })),
          cmbCodeValue(window_->combo()) {
        QObject::connect(cmbCodeValue, &QComboBox::activated, [this] { cmbCodeValue_Click(); });
        QObject::connect(cmbCodeValue->lineEdit(), &QLineEdit::textEdited, [this] { cmbCodeValue_Change(); });
        new forms::KeyRelay(cmbCodeValue, {[this](std::int16_t& code, std::int16_t& shift) {
                                               raiseEvent(eventid::kKeyDown, {VariantValue::reference(&code),
                                                                              VariantValue::reference(&shift)});
                                           },
                                           [this](std::int16_t& ascii) {
                                               raiseEvent(eventid::kKeyPress, {VariantValue::reference(&ascii)});
                                           },
                                           [this](std::int16_t& code, std::int16_t& shift) {
                                               raiseEvent(eventid::kKeyUp, {VariantValue::reference(&code),
                                                                            VariantValue::reference(&shift)});
                                           }});
        cmbCodeValue->lineEdit()->installEventFilter(&doubleClicks_);
        doubleClicks_.onDoubleClick = [this] { raiseEvent(eventid::kDblClick); };
    }

    // Ties each name and dispatch id to an interface method. The accessors of one property share
    // its id, and a property without a put entry, such as ListCount or Style, is read-only by name
    // too. Font and objDatabase are set by reference, because their values are objects. A method
    // added to the interface needs an entry here for callers that go by name.
    static std::span<const DispatchEntry> dispatchTable() {
        using I = _ctlBoundCombo;
        // Static, because the span returned only points at the table and has to stay valid after
        // the call.
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&I::get_BackColor>(u"BackColor", dispid::kBackColor),
            DispatchEntry::propertyPut<&I::put_BackColor>(u"BackColor", dispid::kBackColor),
            DispatchEntry::propertyGet<&I::get_ForeColor>(u"ForeColor", dispid::kForeColor),
            DispatchEntry::propertyPut<&I::put_ForeColor>(u"ForeColor", dispid::kForeColor),
            DispatchEntry::propertyGet<&I::get_Enabled>(u"Enabled", dispid::kEnabled),
            DispatchEntry::propertyPut<&I::put_Enabled>(u"Enabled", dispid::kEnabled),
            DispatchEntry::propertyGet<&I::get_Font>(u"Font", dispid::kFont),
            DispatchEntry::propertyPutRef<&I::putref_Font>(u"Font", dispid::kFont),
            DispatchEntry::propertyGet<&I::get_BackStyle>(u"BackStyle", dispid::kBackStyle),
            DispatchEntry::propertyPut<&I::put_BackStyle>(u"BackStyle", dispid::kBackStyle),
            DispatchEntry::propertyGet<&I::get_BorderStyle>(u"BorderStyle", dispid::kBorderStyle),
            DispatchEntry::propertyPut<&I::put_BorderStyle>(u"BorderStyle", dispid::kBorderStyle),
            DispatchEntry::method<&I::Refresh>(u"Refresh", dispid::kRefresh),
            DispatchEntry::propertyGet<&I::get_ListCount>(u"ListCount", dispid::kListCount),
            DispatchEntry::propertyGet<&I::get_ListIndex>(u"ListIndex", dispid::kListIndex),
            DispatchEntry::propertyPut<&I::put_ListIndex>(u"ListIndex", dispid::kListIndex),
            DispatchEntry::propertyGet<&I::get_Style>(u"Style", dispid::kStyle),
            DispatchEntry::propertyGet<&I::get_Text>(u"Text", dispid::kText),
            DispatchEntry::propertyPut<&I::put_Text>(u"Text", dispid::kText),
            DispatchEntry::propertyGet<&I::get_objDatabase>(u"objDatabase", dispid::kObjDatabase),
            DispatchEntry::propertyPutRef<&I::putref_objDatabase>(u"objDatabase", dispid::kObjDatabase),
            DispatchEntry::propertyGet<&I::get_strCodeType>(u"strCodeType", dispid::kStrCodeType),
            DispatchEntry::propertyPut<&I::put_strCodeType>(u"strCodeType", dispid::kStrCodeType),
            DispatchEntry::method<&I::Reload>(u"Reload", dispid::kReload),
        };
        return kTable;
    }

    Status get_BackColor(std::int32_t* color) override {
        return guard([&] { com::outArgument(color) = cmbCodeValue->backColor(); });
    }
    Status put_BackColor(std::int32_t New_BackColor) override {
        return guard([&] {
            cmbCodeValue->setColors(New_BackColor, cmbCodeValue->foreColor());
            propertyChanged(dispid::kBackColor);
        });
    }
    Status get_ForeColor(std::int32_t* color) override {
        return guard([&] { com::outArgument(color) = cmbCodeValue->foreColor(); });
    }
    Status put_ForeColor(std::int32_t New_ForeColor) override {
        return guard([&] {
            cmbCodeValue->setColors(cmbCodeValue->backColor(), New_ForeColor);
            propertyChanged(dispid::kForeColor);
        });
    }
    Status get_Enabled(VariantBool* enabled) override {
        return guard([&] { com::outArgument(enabled) = com::toVariantBool(cmbCodeValue->isEnabledTo(window_)); });
    }
    Status put_Enabled(VariantBool New_Enabled) override {
        return guard([&] {
            cmbCodeValue->setEnabled(com::isTrue(New_Enabled));
            propertyChanged(dispid::kEnabled);
        });
    }
    Status get_Font(IDispatch** font) override {
        return guard([&] { com::outArgument(font) = ComPtr<IDispatch>(cmbCodeValue->fontObject()).detach(); });
    }
    Status putref_Font(IDispatch* New_Font) override {
        return guard([&] { setFont(ComPtr<IDispatch>(New_Font)); });
    }
    Status get_BackStyle(std::int16_t* style) override {
        return guard([&] { com::outArgument(style) = mBackStyle; });
    }
    Status put_BackStyle(std::int16_t New_BackStyle) override {
        return guard([&] {
            mBackStyle = New_BackStyle;
            propertyChanged(dispid::kBackStyle);
        });
    }
    Status get_BorderStyle(std::int16_t* style) override {
        return guard([&] { com::outArgument(style) = mBorderStyle; });
    }
    Status put_BorderStyle(std::int16_t New_BorderStyle) override {
        return guard([&] {
            mBorderStyle = New_BorderStyle;
            propertyChanged(dispid::kBorderStyle);
        });
    }
    Status Refresh() override {
        return guard([&] { cmbCodeValue->repaint(); });
    }
    Status get_ListCount(std::int16_t* count) override {
        return guard([&] { com::outArgument(count) = static_cast<std::int16_t>(cmbCodeValue->count()); });
    }
    Status get_ListIndex(std::int16_t* index) override {
        return guard([&] { com::outArgument(index) = mPendingListIndex.value_or(std::int16_t(cmbCodeValue->currentIndex())); });
    }
    Status put_ListIndex(std::int16_t New_ListIndex) override {
        return guard([&] {
            if (New_ListIndex < -1 || New_ListIndex >= cmbCodeValue->count())
                throw ComError(
                    kInvalidPropertyValue,
                    QCoreApplication::translate("pubs::codepick::ctlBoundCombo",
                                                "Invalid property value: the list has no entry %1.")
                        .arg(New_ListIndex));
            mPendingListIndex.reset();
            const QSignalBlocker quiet(cmbCodeValue);
            cmbCodeValue->setCurrentIndex(New_ListIndex);
            propertyChanged(dispid::kListIndex);
        });
    }
    Status get_Style(std::int16_t* style) override {
        return guard([&] { com::outArgument(style) = 0; });
    }
    Status get_Text(ComString* text) override {
        return guard([&] { com::outArgument(text) = com::UniqueComString(cmbCodeValue->currentText()).release(); });
    }
    Status put_Text(ComString New_Text) override {
        return guard([&] {
            if (!propertyMayChange(dispid::kText))
                return;
            mPendingListIndex.reset();
            setText(com::toQString(New_Text));
            propertyChanged(dispid::kText);
        });
    }
    Status get_objDatabase(IDispatch** database) override {
        return guard([&] { com::outArgument(database) = ComPtr<IDispatch>(mobjDatabase).detach(); });
    }
    Status putref_objDatabase(IDispatch* New_objDatabase) override {
        return guard([&] {
            mobjDatabase = ComPtr<IDispatch>(New_objDatabase);
            propertyChanged(dispid::kObjDatabase);
            if (!mstrCodeType.isEmpty())
                reload();
        });
    }
    Status get_strCodeType(ComString* codeType) override {
        return guard([&] { com::outArgument(codeType) = com::UniqueComString(mstrCodeType).release(); });
    }
    Status put_strCodeType(ComString New_strCodeType) override {
        return guard([&] {
            mstrCodeType = com::toQString(New_strCodeType);
            propertyChanged(dispid::kStrCodeType);
        });
    }
    Status Reload() override {
        return guard([&] { reload(); });
    }

    QWidget* window() { return window_; }

    // A new instance keeps the combo's designed settings: nothing to do.
    void initNew() {}

    // The defaults given here have to equal those in save, which leaves out a value at its
    // default. ListIndex is handled before Text because setText fits the selection to the text, so
    // in a list that is already filled the text has the last word.
    void load(const com::PropertyReader& bag) {
        cmbCodeValue->setColors(bag.read(u"BackColor", forms::kWindowBackground),
                                bag.read(u"ForeColor", forms::kWindowText));
        cmbCodeValue->setEnabled(bag.read(u"Enabled", true));
        const ComPtr<IDispatch> font = bag.readObject(u"Font");
        // Builds a font object of the control's own from the stored one's description, or from the
        // ambient font when none was stored.
        setFont(com::makeFont(font ? com::describeFont(font.get()) : ambientFont()));
        mBackStyle = bag.read(u"BackStyle", std::int16_t(0));
        mBorderStyle = bag.read(u"BorderStyle", std::int16_t(0));
        const std::int16_t listIndex = bag.read(u"ListIndex", std::int16_t(0));
        // On an empty list even the default 0 fails this test and becomes the waiting index, so
        // the next successful Reload that finds a row selects the first entry and shows its text.
        // A stored -1 passes, and Reload then keeps the loaded text with nothing selected.
        if (listIndex < cmbCodeValue->count()) {
            const QSignalBlocker quiet(cmbCodeValue);
            // Anything below -1 is taken as no selection.
            cmbCodeValue->setCurrentIndex(qMax<int>(listIndex, -1));
        } else {
            mPendingListIndex = listIndex;
        }
        setText(bag.read(u"Text", kInitialText));
        // Assigned directly and not through the interface methods, so that loading neither queries
        // the database nor notifies these two properties.
        mobjDatabase = bag.readObject(u"objDatabase");
        mstrCodeType = bag.read(u"strCodeType", QString());
    }

    void save(com::PropertyWriter& bag) {
        bag.write(u"BackColor", cmbCodeValue->backColor(), forms::kWindowBackground);
        bag.write(u"ForeColor", cmbCodeValue->foreColor(), forms::kWindowText);
        bag.write(u"Enabled", cmbCodeValue->isEnabledTo(window_), true);
        const ComPtr<IDispatch>& font = cmbCodeValue->fontObject();
        // Compared by description, not by object. A control whose font matches its container's
        // stores none, and so takes up the ambient font of whatever container loads it next.
        bag.write(u"Font", VariantValue(font), com::describeFont(font.get()) == ambientFont());
        bag.write(u"BackStyle", mBackStyle, std::int16_t(0));
        bag.write(u"BorderStyle", mBorderStyle, std::int16_t(0));
        // Writes a waiting index before the combo's own, so loading and saving without a Reload in
        // between does not lose it.
        bag.write(u"ListIndex", mPendingListIndex.value_or(std::int16_t(cmbCodeValue->currentIndex())),
                  std::int16_t(0));
        bag.write(u"Text", cmbCodeValue->currentText(), kInitialText);
        bag.write(u"objDatabase", VariantValue(mobjDatabase), !mobjDatabase);
        bag.write(u"strCodeType", mstrCodeType, QString());
    }

private:
    // Runs before the members are destroyed, so the combo, whose signals and filters call into
    // this object, goes first. If Qt has already deleted the window, the QPointer is null and the
    // delete does nothing.
    ~ctlBoundCombo() override { delete window_; }

    // The double clicks of the combo's text field.
    struct DoubleClickFilter : QObject {
        std::function<void()> onDoubleClick;
        bool eventFilter(QObject*, QEvent* event) override {
            // Returning false below lets the event go on to the text field, which still selects
            // the word under the mouse.
            if (event->type() == QEvent::MouseButtonDblClick && onDoubleClick)
                onDoubleClick();
            return false;
        }
    };

    // The container's ambient font; the desktop's when it offers none.
    com::FontDescription ambientFont() const {
        // The value is used only when it holds an object; any other type counts as no ambient
        // font.
        if (const auto font = ambientProperty(com::ambient::kFont); font && font->type() == com::VariantType::Dispatch)
            return com::describeFont(font->toDispatch().get());
        return forms::describeQFont(QApplication::font());
    }

    // Shared by putref_Font and load. A null font is refused before anything changes, and the
    // notification comes last, when the window already has the height the new font needs.
    void setFont(ComPtr<IDispatch> font) {
        if (!font)
            throw ComError(com::kInvalidArgument, QStringLiteral("The Font property needs a font object."));
        cmbCodeValue->setFontObject(std::move(font));
        window_->fitToCombo();
        propertyChanged(dispid::kFont);
    }

    void setText(const QString& text) {
        cmbCodeValue->setEditText(text);
        cmbCodeValue->selectShownEntry();
        cmbCodeValue->showStart();
    }

    // The chosen entry is already current when activated arrives, so a Click handler that reads
    // Text gets the new value.
    void cmbCodeValue_Click() {
        raiseEvent(eventid::kClick);
        propertyChanged(dispid::kText);
    }

    void cmbCodeValue_Change() {
        mPendingListIndex.reset();
        cmbCodeValue->selectShownEntry();
        propertyChanged(dispid::kText);
    }

    void reload();
    void appendCodeValues();

    // Declared before cmbCodeValue because members are initialised in this order and the combo is
    // obtained from the window. It becomes null by itself if Qt deletes the window, for instance
    // along with a parent.
    QPointer<ControlWindow> window_;
    CodeCombo* cmbCodeValue;
    DoubleClickFilter doubleClicks_;
    std::int16_t mBackStyle = 0;
    std::int16_t mBorderStyle = 0;
    // Null until a host supplies an object; only a reload with a code type needs one.
    ComPtr<IDispatch> mobjDatabase;
    QString mstrCodeType;
    // A stored ListIndex the list did not have when it was read: applied by the next Reload
    // that fills the list far enough, and dropped by any Reload. A text set or typed before
    // that drops it too: a bound value the data source put there is what the combo shows.
    std::optional<std::int16_t> mPendingListIndex;
};

// Empties the list and, for a code type, fills it; the text the combo shows stays, and no entry
// is selected, however the filling ends. Then a stored list index the list now has is applied.
void ctlBoundCombo::reload() {
    {
        const QString text = cmbCodeValue->currentText();
        const QSignalBlocker quiet(cmbCodeValue);
        const auto keepText = qScopeGuard([&] {
            cmbCodeValue->setCurrentIndex(-1);
            cmbCodeValue->setEditText(text);
            cmbCodeValue->showStart();
        });
        cmbCodeValue->clear();
        if (!mstrCodeType.isEmpty())
            appendCodeValues();
    }
    const std::optional<std::int16_t> pending = std::exchange(mPendingListIndex, std::nullopt);
    if (pending && *pending >= 0 && *pending < cmbCodeValue->count()) {
        const QSignalBlocker quiet(cmbCodeValue);
        cmbCodeValue->setCurrentIndex(*pending);
    }
}

// The code values of the code type, read from the database object by name, as any automation
// caller reads it, through a temporary query definition that binds the code type.
void ctlBoundCombo::appendCodeValues() {
    if (!mobjDatabase)
        throw ComError(
            kNoDatabaseError,
            QCoreApplication::translate("pubs::codepick::ctlBoundCombo",
                                        "The code values cannot be loaded: the control has "
                                        "no database object (objDatabase is not set)."),
            QString::fromUtf16(kCtlBoundComboProgId));
    const ComPtr<IDispatch> query = com::invoke(mobjDatabase.get(), u"CreateQueryDef", InvokeKind::Method,
                                                {VariantValue(QString()), VariantValue(kCodeQuery)})
                                        .toDispatch();
    const ComPtr<IDispatch> parameter =
        com::invoke(query.get(), u"Parameters", InvokeKind::PropertyGet, {VariantValue(QStringLiteral("CodeType"))})
            .toDispatch();
    com::invoke(parameter.get(), u"Value", InvokeKind::PropertyPut, {VariantValue(mstrCodeType)});
    const ComPtr<IDispatch> rows = com::invoke(query.get(), u"OpenRecordset", InvokeKind::Method,
                                               {VariantValue(kDynaset), VariantValue(kForwardOnly)})
                                       .toDispatch();
    const com::DispId eof = com::dispIdOf(rows.get(), u"EOF");
    const com::DispId fields = com::dispIdOf(rows.get(), u"Fields");
    const com::DispId moveNext = com::dispIdOf(rows.get(), u"MoveNext");
    const VariantValue column(QStringLiteral("CodeValue10"));
    while (!com::invoke(rows.get(), eof, InvokeKind::PropertyGet).toBool()) {
        if (cmbCodeValue->count() == kMaxListCount)
            throw ComError(
                kOverflow,
                QCoreApplication::translate("pubs::codepick::ctlBoundCombo",
                                            "The code type '%1' has more values than the list can "
                                            "hold (%2); it holds the first %2.")
                    .arg(mstrCodeType, QLocale(QLocale::English).toString(kMaxListCount)),
                QString::fromUtf16(kCtlBoundComboProgId));
        const ComPtr<IDispatch> field = com::invoke(rows.get(), fields, InvokeKind::PropertyGet, {column}).toDispatch();
        const VariantValue value = com::invoke(field.get(), u"Value", InvokeKind::PropertyGet);
        cmbCodeValue->addItem(value.type() == com::VariantType::Null ? QString() : value.toString());
        com::invoke(rows.get(), moveNext, InvokeKind::Method);
    }
    com::invoke(rows.get(), u"Close", InvokeKind::Method);
}

const com::ServerDefinition& codepick() {
    // Built on the first call and kept for the rest of the run, so the reference returned stays
    // valid and the toolbox picture is not made before it is asked for.
    static const com::ServerDefinition server{
        com::TypeLibraryInfo{kLibraryId, QStringLiteral("Codepick"), kLibraryMajorVersion, kLibraryMinorVersion,
                             kLibraryLocale},
        {com::serverClass<ctlBoundCombo>(kCtlBoundComboClassId, QString::fromUtf16(kCtlBoundComboProgId),
                                         toolboxBitmap())}};
    return server;
}

}  // namespace

}  // namespace pubs::codepick

// Stands outside the namespaces, hence the full name of the function.
PUBS_COM_SERVER(pubs::codepick::codepick)
