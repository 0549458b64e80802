#pragma once

class QAbstractItemView;
class QHelpEvent;

namespace pubs::forms {

// What the suite's lists, tables and trees share.

// A list, table or tree that takes the focus (Tab, its window activated again after a message
// box, a combo box's list dropped down) reports the focus first on its current item and then
// on itself; a screen reader keeps the last, so it names the view and not the item the arrow
// keys move from. This reports the current item once more after the view's own report, and
// scrolls it into view. The views of the suite call it when they are made.
void announceCurrentItemOnFocus(QAbstractItemView& view);

// The answer to a tip asked for over the view's viewport: an item whose text does not fit its
// place (it ends in an ellipsis) shows the whole text in its tip; any other place shows none.
void showWholeTextTip(QAbstractItemView& view, const QHelpEvent& help);

}  // namespace pubs::forms
