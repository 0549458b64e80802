#pragma once

#include <QString>

#include <span>

class QLabel;
class QWidget;

namespace pubs::forms {

// One control of a window's layout table: its object name and its place in twips.
struct Placement {
    QWidget* control;
    const char* name;
    int left, top, width, height;
};

// Names and places each control, and chains the tab order in the order of the table among the
// controls that take focus (labels take none).
//
// The layouts were drawn for a smaller font than today's desktops use: a button or check box
// whose caption would be clipped widens to the left, so its right edge stays in line, and a
// label (one that does not wrap) widens to the right, so its caption starts where it did.
void placeControls(std::span<const Placement> layout);

// Makes `label` the caption of `box`: its buddy, for the label's access key and screen readers,
// and the box's accessible name (the caption without its access key's '&'). A label's box
// overlaps its lower part in the layouts, so the caption sits at the top, clear of the box.
void labelBox(QLabel* label, QWidget* box);

// A caption as a screen reader says it: "&Host:" is "Host:", "R&&D" is "R&D".
QString withoutAccessKey(const QString& caption);

}  // namespace pubs::forms
