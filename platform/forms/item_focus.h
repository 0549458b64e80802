#pragma once

class QAbstractItemView;

namespace pubs::forms {

// A list, table or tree that takes the focus (Tab, or its window activated again after a
// message box) reports the focus first on its current item and then on itself; a screen reader
// keeps the last, so it names the view and not the item the arrow keys move from. This reports
// the current item once more after the view's own report, and scrolls it into view. The views
// of the suite call it when they are made.
void announceCurrentItemOnFocus(QAbstractItemView& view);

}  // namespace pubs::forms
