#pragma once

class QLineEdit;
class QString;

namespace pubs::forms {

// Makes `box` a box for a password: each character shows as "*", whatever mark the style would
// draw, and the text cannot be copied or dragged out of it; input methods treat it as hidden.
void makePasswordBox(QLineEdit* box);

// Empties a password box and overwrites the characters it held, as far as Qt lets a program
// reach them: the box's own text, once no copy of it is left elsewhere, and the undo steps,
// which go. Copies Qt made on the way (for an input method, for a signal) are beyond reach.
void wipePasswordBox(QLineEdit* box);

// Empties `password`, first overwriting its characters when it is their last copy (a write to a
// shared text would detach a fresh copy, and the one that matters would stay as it is).
void wipePassword(QString& password);

}  // namespace pubs::forms
