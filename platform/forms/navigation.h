#pragma once

#include <QString>

#include <array>

class QAction;

namespace pubs::forms {

// The four moves of a window that shows one row at a time, whether a tool bar or a data
// control's navigation bar offers them.
enum class Navigation { First, Previous, Next, Last };

inline constexpr std::array kNavigations = {Navigation::First, Navigation::Previous, Navigation::Next,
                                            Navigation::Last};

// "First", "Previous", "Next", "Last": the button's key, which code finds it by.
QString navigationKey(Navigation to);

// The key in the user's language: the button's caption and accessible name.
QString navigationCaption(Navigation to);

// Gives `action` the key that makes the move from any control of its window, and a tool tip
// that names the key: Alt+Home, Ctrl+PgUp, Ctrl+PgDown, Alt+End. A text box keeps Ctrl+Home and
// Ctrl+End for itself, and the buttons keep out of the tab order of the window's boxes.
void setNavigationKey(QAction* action, Navigation to);

}  // namespace pubs::forms
