/*
 * Sizes a header section by passing its display text and the widget's font metrics to the style.
 */
#include "platform/forms/detail/list_header.h"

#include <QStyleOptionHeader>

namespace pubs::forms::detail {

QSize ListHeader::sectionSizeFromContents(int logicalIndex) const {
    // Polishing can change the font, so it must precede fontMetrics() below.
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    option.fontMetrics = fontMetrics();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

}  // namespace pubs::forms::detail
