#pragma once

#include <QStyledItemDelegate>

namespace pubs::forms::detail {

// Paints a list view's cells as plain single-line texts, aligned as their column is and cut
// with an ellipsis when too long. The standard delegate asks the model for a dozen roles and
// lays every cell out as a paragraph; a report list has one text per cell, and its first
// picture comes sooner without that.
class ListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // As wide as the text with its margins, the width at which it shows whole.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The width of a cell of `view` that shows `text` whole.
    static int cellWidth(const QWidget& view, const QFont& font, const QString& text);
};

}  // namespace pubs::forms::detail
