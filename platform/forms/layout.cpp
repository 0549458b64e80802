#include "platform/forms/layout.h"

#include "platform/forms/detail/form_layout.h"
#include "platform/forms/twips.h"

#include <QLabel>

namespace pubs::forms {

void layOutWindow(QWidget* client, int widthTwips, int heightTwips,
                  std::span<const Placement> layout, WindowSizing sizing) {
    auto* form = new detail::FormLayout(
        client, QSize(twipsToPixelsX(widthTwips, client), twipsToPixelsY(heightTwips, client)));
    QWidget* previous = nullptr;
    for (const Placement& place : layout) {
        place.control->setObjectName(place.name);
        form->addControl(place.control,
                         QRect(twipsToPixelsX(place.left, client), twipsToPixelsY(place.top, client),
                               twipsToPixelsX(place.width, client), twipsToPixelsY(place.height, client)),
                         place.anchors, place.size);
        if (place.control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, place.control);
        previous = place.control;
    }
    if (sizing == WindowSizing::Fixed)
        form->setSizeConstraint(QLayout::SetFixedSize);
    // Placed at once, so the window has its size and its controls their places before it is
    // first shown, as it would without a layout.
    setClientSize(client->window(), form->sizeHint());
    client->resize(form->sizeHint());
    form->activate();
}

void labelBox(QLabel* label, QWidget* box) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setBuddy(box);
    const QString name = withoutAccessKey(label->text());
    // A placed control hands its focus on to its inner box: that is what a screen reader names.
    QWidget* focused = box;
    for (QWidget* named = box; named; named = named->focusProxy()) {
        named->setAccessibleName(name);
        focused = named;
    }
    // A screen reader finds a box's label among the box's siblings, and on Linux Qt names a
    // combo box by its text alone: a box inside a placed control gets a label of its own beside
    // it, never shown, with the caption but no access key of its own.
    if (focused->parentWidget() != label->parentWidget()) {
        auto* beside = new QLabel(QString(name).replace(u'&', QStringLiteral("&&")), focused->parentWidget());
        beside->setBuddy(focused);
        beside->hide();
    }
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
