#pragma once

class QLineEdit;

namespace pubs::forms {

// Makes `box` a box for a password: each character shows as "*", whatever mark the style would
// draw, and the text cannot be copied or dragged out of it; input methods treat it as hidden.
void makePasswordBox(QLineEdit* box);

// Empties a password box and overwrites the characters it held, as far as Qt lets a program
// reach them: the box's own text, once no copy of it is left elsewhere, and the undo steps,
// which go. Copies Qt made on the way (for an input method, for a signal) are beyond reach.
void wipePasswordBox(QLineEdit* box);

}  // namespace pubs::forms
