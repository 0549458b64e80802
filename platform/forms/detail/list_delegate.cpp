/*
 * Measures and paints list cells as single lines of text, with selection, column alignment, an
 * ellipsis where the text is too long, and a focus frame. cellWidth() adds the same margins that
 * paint() takes off, so a column given that width has room for its text. The model behind the
 * index must be a ListModel itself, since paint() asks it for the column's alignment.
 */
#include "platform/forms/detail/list_delegate.h"

#include "platform/forms/detail/list_model.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace pubs::forms::detail {

namespace {

// The room beside a cell's text, on either side.
int textMargin(const QWidget* view) {
    const QStyle* style = view ? view->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

}  // namespace

int ListDelegate::cellWidth(const QWidget& view, const QFont& font, const QString& text) {
    // Rounded up so the fraction is not lost: a text of 40.2 pixels with margins of 3 gives 41 + 6
    // = 47, and paint() gets 41 back for it. Truncating would leave 40 and bring on the ellipsis.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 2 * textMargin(&view);
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // Without a widget there is no style to take margins from, so the base class supplies the
    // width; the height is the bare font height either way.
    return {option.widget ? cellWidth(*option.widget, option.font, text)
                          : QStyledItemDelegate::sizeHint(option, index).width(),
            option.fontMetrics.height()};
}

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    // An unselected cell fills nothing, so whatever background is already there stays.
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = textMargin(option.widget);
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cast is unchecked: an index from a proxy model would break it. Only the horizontal part
    // is kept, as the text is centred vertically in any case.
    const Qt::Alignment alignment =
        static_cast<const ListModel*>(index.model())->columnAlignment(index.column()) & Qt::AlignHorizontal_Mask;
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    // The text is laid out once, and drawn from that layout when it fits, as nearly every cell's
    // does; only a text too long for its column is laid out again, to end in an ellipsis.
    QTextLayout layout(text, option.font, painter->device());
    QTextOption textOption;
    // Without wrapping the single line created below holds the whole text, so its natural width
    // can decide whether the text fits.
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid() && line.naturalTextWidth() <= textRect.width()) {
        const qreal room = textRect.width() - line.naturalTextWidth();
        // With 100 pixels for a text of 60, room is 40: the text moves right by 40, by 20 when
        // centred, and otherwise not at all.
        const qreal left = textRect.left() + (alignment == Qt::AlignRight    ? room
                                              : alignment == Qt::AlignHCenter ? room / 2
                                                                              : 0);
        line.draw(painter, QPointF(left, textRect.top() + (textRect.height() - line.height()) / 2));
    } else if (!text.isEmpty()) {
        painter->drawText(textRect, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    }
    // Pen and font go back before the style draws the focus frame with the same painter.
    painter->restore();
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the base part, such as rectangle, state and palette, since the item option
        // is of a different derived type.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

}  // namespace pubs::forms::detail
