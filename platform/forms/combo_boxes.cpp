#include "platform/forms/combo_boxes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace pubs::forms {

namespace {

const char* const kGuardName = "readOnlyGuard";

// Keeps from the combo box what would change its entry; the rest (Tab, Escape, Enter, and in
// an editable one the keys its read-only text box takes) passes.
class ReadOnlyGuard final : public QObject {
public:
    explicit ReadOnlyGuard(QComboBox& combo) : QObject(&combo), combo_(combo) {
        setObjectName(QLatin1String(kGuardName));
        combo.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &combo_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
            return choosesAnEntry(static_cast<const QKeyEvent&>(*event));
        default:
            return false;
        }
    }

private:
    bool choosesAnEntry(const QKeyEvent& key) const {
        switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            return false;
        default:
            // A list without a text box moves on Home, End and letters, and drops down on Space.
            return !combo_.isEditable() && (key.key() == Qt::Key_Home || key.key() == Qt::Key_End ||
                                            !key.text().isEmpty());
        }
    }

    QComboBox& combo_;
};

}  // namespace

void setReadOnly(QComboBox& combo, bool readOnly) {
    if (QLineEdit* box = combo.lineEdit())
        box->setReadOnly(readOnly);
    QObject* guard = combo.findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly);
    if (readOnly && !guard)
        new ReadOnlyGuard(combo);
    else if (!readOnly)
        delete guard;
}

}  // namespace pubs::forms
