#pragma once

#include <QAnyStringView>
#include <QSize>
#include <QString>

#include <span>

class QLabel;
class QWidget;

namespace pubs::forms {

// How a control follows its window when the user makes the window larger than it was laid
// out: each edge moves by a share of what the window grew, 0 (it stays) to 1 (it keeps its
// distance from the window's right or bottom edge). A list that grows with the window has its
// right and bottom edges at 1; a button beside it, both its left and right edges.
struct Anchors {
    double left = 0, top = 0, right = 0, bottom = 0;

    friend bool operator==(const Anchors&, const Anchors&) = default;

    // The edges of both, each at the larger share: kFollowsRight | kGrowsDown.
    friend constexpr Anchors operator|(Anchors a, Anchors b) {
        const auto larger = [](double x, double y) { return x > y ? x : y; };
        return {larger(a.left, b.left), larger(a.top, b.top), larger(a.right, b.right),
                larger(a.bottom, b.bottom)};
    }
};

inline constexpr Anchors kStays{};
inline constexpr Anchors kGrowsRight{.right = 1};
inline constexpr Anchors kGrowsDown{.bottom = 1};
inline constexpr Anchors kGrows{.right = 1, .bottom = 1};
inline constexpr Anchors kFollowsRight{.left = 1, .right = 1};
inline constexpr Anchors kFollowsBottom{.top = 1, .bottom = 1};
inline constexpr Anchors kFollowsBottomRight = kFollowsRight | kFollowsBottom;

// How large a control is laid out: at least its place in the table, or exactly as large as
// its caption needs (a label that sizes itself to its text).
enum class ControlSize { AtLeastPlace, FitsCaption };

// One control of a window's layout table: its object name, its place in twips at the window's
// design size, and how it follows the window when it grows.
struct Placement {
    QWidget* control;
    QAnyStringView name;
    int left, top, width, height;
    Anchors anchors = kStays;
    ControlSize size = ControlSize::AtLeastPlace;
};

// Whether the user may change the window's size. A fixed window keeps the size its layout
// gives it.
enum class WindowSizing { Sizable, Fixed };

// Lays out a window's client area from its table: names each control, places it, and chains
// the tab order in the order of the table among the controls that take focus (labels take
// none). `client` is the window itself or a main window's central widget, whose size in twips
// is the client area's; the window gets that size.
//
// The places are the design: they stand exactly as the table has them as long as every
// caption and text fits there in the style and font of the desktop. One that does not fit
// grows, a button to the left (its right edge stays in line with the others), any other
// control to the right and down; the controls beside or below it move away as far as they
// must to stay clear of it (controls that share a left or top edge move together, so columns
// and rows stay aligned), and the window grows with them. What the window is then is its
// least size: a sizable window can be made larger, never smaller. Made larger, each control's
// edges follow its anchors.
void layOutWindow(QWidget* client, int widthTwips, int heightTwips,
                  std::span<const Placement> layout, WindowSizing sizing);

// The size at which `control` shows its caption or text whole in the style and font it has now,
// given the size it has in its table: a label as large as its caption, a button as wide as its
// caption needs, a text box or combo box as high as its line of text (and a combo box as wide
// as its longest entry), any other control its least size. A control that sizes itself
// answers with it as its minimum size hint.
QSize fittingSize(const QWidget& control, QSize place);

// Makes `label` the caption of `box`: its buddy, for the label's access key and screen readers,
// and the box's accessible name (the caption without its access key's '&'); a box that hands
// its focus on to one inside it (a placed control) names that one too. A label's box overlaps
// its lower part in the layouts, so the caption sits at the top, clear of the box.
void labelBox(QLabel* label, QWidget* box);

// A caption as a screen reader says it: "&Host:" is "Host:", "R&&D" is "R&D".
QString withoutAccessKey(const QString& caption);

}  // namespace pubs::forms
