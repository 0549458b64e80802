#pragma once

class QComboBox;

namespace pubs::forms {

// A combo box that shows its text and its list but takes no change from the user, as a
// read-only text box does: its text box is read-only, and the keys, the wheel and the clicks
// that would choose another entry or drop the list down are kept from it. It still takes the
// focus, so Tab and a screen reader reach it. Changes from code go on as before.
void setReadOnly(QComboBox& combo, bool readOnly);

}  // namespace pubs::forms
