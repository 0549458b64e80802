#pragma once

class QWidget;

namespace pubs::forms {

// Keeps the size and place that the user gives a program's main window for the program's next
// start. Called once, before the window is first shown: the window takes the size and place
// it had when it last closed (maximized again if it was), and when it closes, what the user
// made of it is stored.
//
// The file is windows.conf in the suite's settings folder (settings::settingsFolder()), beside
// pubs-suite.conf, which it never touches; a group per program (the application name) holds
// each window's place by its object name. A window the user neither moved nor resized writes
// nothing. A stored place that no screen shows any more, or one that a screen shows too little
// of to take hold of its title bar, is passed over: the window stands where it would without
// one. A stored size smaller than the window's least size gives the least size; one larger than
// the screen gives the screen's. A fixed window keeps only its place. A file that is no regular
// file (a folder, a pipe) is neither read nor written.
void keepWindowPlace(QWidget& window);

}  // namespace pubs::forms
