#pragma once

#include <QStyledItemDelegate>

namespace pubs::forms::detail {

// Paints a list view's cells as plain single-line texts, cut with an ellipsis when too long. The
// standard delegate asks the model for a dozen roles and lays every cell out as a paragraph; a
// report list has one text per cell, and its first picture comes sooner without that.
class ListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace pubs::forms::detail
