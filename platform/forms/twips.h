#pragma once

class QSize;
class QWidget;

namespace pubs::forms {

// The suite's windows keep their geometry in twips (1/1440 inch), as the programs were laid
// out. These turn twips into Qt's device-independent pixels at the logical DPI of the screen
// `context` stands on (the primary screen without one, 96 DPI without any screen), rounding to
// the nearest pixel.
constexpr int kTwipsPerInch = 1440;

int twipsToPixelsX(int twips, const QWidget* context = nullptr);
int twipsToPixelsY(int twips, const QWidget* context = nullptr);

// Places `widget` in its parent's client area.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

// Sets the size of the window's client area (the frame comes on top, and so does the menu bar
// of a main window). Nothing else about the window's sizing changes; a window laid out by
// layOutWindow (layout.h) gets its size there.
void setClientSizeTwips(QWidget* window, int width, int height);
// The same in pixels.
void setClientSize(QWidget* window, QSize size);

// Places a window at its stored position: the frame's top left corner on the screen.
void placeWindowTwips(QWidget* window, int left, int top);

}  // namespace pubs::forms
