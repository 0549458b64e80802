/*
 * Paints one cell in layers: the selection bar, the text over it, then the focus frame on top.
 * Colours, font and rectangle come from the style option; the model is asked only for the display
 * text.
 */
#include "platform/forms/detail/list_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace pubs::forms::detail {

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // Disabled is tested first, so it wins even in an active window.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // With a style margin of 2 this gives 3, so a cell 100 pixels wide leaves 94 for its text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    // The text is laid out once, and drawn from that layout when it fits, as nearly every cell's
    // does; only a text too long for its column is laid out again, to end in an ellipsis.
    QTextLayout layout(text, option.font, painter->device());
    QTextOption textOption;
    // Without wrapping, the one line created below takes in the whole text, so its natural width
    // tells whether the text fits.
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid() && line.naturalTextWidth() <= textRect.width()) {
        // Centres the line: one 14 high in a cell of 20 starts 3 below the top.
        line.draw(painter, QPointF(textRect.left(), textRect.top() + (textRect.height() - line.height()) / 2));
    } else if (!text.isEmpty()) {
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    }
    // The pen and font set above must not carry over to what is painted next.
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base part, such as rectangle, state and palette, as the two option types
        // share no more.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

}  // namespace pubs::forms::detail
