#pragma once

#include <QHeaderView>

namespace pubs::forms::detail {

// The column headers of a list view. A section is measured in the font it is painted in: the
// standard header measures in bold, for headers that show the current section in bold, which a
// list view's never does; that measurement loaded a bold font of its own at every start.
class ListHeader final : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace pubs::forms::detail
