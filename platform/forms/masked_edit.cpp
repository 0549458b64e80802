#include "platform/forms/masked_edit.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace pubs::forms {

// The box's own accessible interface. Qt's own one for a line edit reads text(), in which the
// empty places are left out: an empty box would say "." and a partly typed one "12.5". This one
// reads spokenText(), whose offsets are those of the text on screen, so the cursor, the
// selection and the characters' rectangles line up with what a sighted user sees.
class MaskedEditAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit MaskedEditAccessible(MaskedEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    static QAccessibleInterface* create(const QString&, QObject* object) {
        auto* edit = qobject_cast<MaskedEdit*>(object);
        return edit ? new MaskedEditAccessible(edit) : nullptr;
    }

    MaskedEdit* edit() const { return static_cast<MaskedEdit*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? edit()->spokenText() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text.
    QString text(int startOffset, int endOffset) const override {
        return edit()->spokenText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->spokenText().size()); }
    int cursorPosition() const override { return clamped(edit()->cursorPosition()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = clamped(edit()->selectionStart());
        *endOffset = clamped(edit()->selectionEnd());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            edit()->deselect();
    }

    // Where the characters are, on screen: the cursor's rectangle gives the height and where
    // the cursor's offset stands; the font's advances give the rest.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QString shown = edit()->displayText();  // the prompt characters' widths, not the blanks'
        const QFontMetrics metrics = edit()->fontMetrics();
        const QRect cursor = edit()->cursorRect();
        const int x = cursor.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                      metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
        const QRect local(x, cursor.top(), metrics.horizontalAdvance(shown[offset]), cursor.height());
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        for (int offset = 0; offset < characterCount(); ++offset)
            if (characterRect(offset).contains(point))
                return offset;
        return -1;
    }
    void scrollToSubstring(int startIndex, int) override { edit()->setCursorPosition(startIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Editing: what is typed goes through the mask, as from the keyboard.
    void insertText(int offset, const QString& text) override {
        edit()->setCursorPosition(offset);
        edit()->insert(text);
    }
    void deleteText(int startOffset, int endOffset) override {
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->del();
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        edit()->setSelection(startOffset, endOffset - startOffset);
        edit()->insert(text);
    }

private:
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    // Once, before the first box is asked for its interface.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(&MaskedEditAccessible::create), true);
}

void MaskedEdit::setMask(const QString& mask) {
    // Qt's input mask: '0' is a digit place that may stay empty, an escaped character a
    // literal (escaping every literal spares knowing which characters Qt reserves).
    QString qtMask;
    QList<bool> places;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'#') {
            qtMask += u'0';
            places.append(true);
            continue;
        }
        if (mask[i] == u'\\' && i + 1 < mask.size())
            ++i;
        qtMask += u'\\';
        qtMask += mask[i];
        places.append(false);
    }
    mask_ = mask;
    places_ = places;
    setInputMask(qtMask + u';' + QChar(kPromptChar));
}

QString MaskedEdit::maskedText() const {
    QString text = displayText();
    for (qsizetype i = 0; i < text.size() && i < places_.size(); ++i)
        if (places_[i] && text[i] == kPromptChar)
            text[i] = u' ';
    return text;
}

QString MaskedEdit::spokenText() const {
    const QString text = maskedText();
    bool places = false;
    for (qsizetype i = 0; i < text.size() && i < places_.size(); ++i) {
        if (places_[i] && text[i] != u' ')
            return text;
        places = places || places_[i];
    }
    return places ? QString() : text;  // without places (no mask) the text is all there is
}

}  // namespace pubs::forms
