/*
 * Applies a window's layout table to its controls and ties labels to the boxes they caption. Each
 * control is placed before it is measured, because the widening compares its size hint with the
 * width that placing gave it.
 */
#include "platform/forms/layout.h"

#include "platform/forms/twips.h"

#include <QAbstractButton>
#include <QLabel>

namespace pubs::forms {

void placeControls(std::span<const Placement> layout) {
    QWidget* previous = nullptr;
    for (const Placement& place : layout) {
        place.control->setObjectName(QLatin1String(place.name));
        placeTwips(place.control, place.left, place.top, place.width, place.height);
        if (auto* button = qobject_cast<QAbstractButton*>(place.control)) {
            // A button at 100 that is 80 wide and needs 95 misses 15, so its left edge moves to
            // 85.
            const int missing = button->sizeHint().width() - button->width();
            if (missing > 0)
                button->setGeometry(button->geometry().adjusted(-missing, 0, 0, 0));
        } else if (auto* label = qobject_cast<QLabel*>(place.control); label && !label->wordWrap()) {
            const int missing = label->sizeHint().width() - label->width();
            if (missing > 0)
                label->resize(label->width() + missing, label->height());
        }
        if (place.control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, place.control);
        // Controls skipped above never become previous, so the chain links straight across them.
        previous = place.control;
    }
}

// The name is a copy of the label's present text; a later change of caption needs another call.
void labelBox(QLabel* label, QWidget* box) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setBuddy(box);
    // A placed control hands its focus on to its inner box: that is what a screen reader names.
    for (QWidget* named = box; named; named = named->focusProxy())
        named->setAccessibleName(withoutAccessKey(label->text()));
}

QString withoutAccessKey(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An '&' at the very end has no letter to mark and stays in the text.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;  // the key's letter, or the second '&' of a literal one
        text.append(caption[i]);
    }
    return text;
}

}  // namespace pubs::forms
