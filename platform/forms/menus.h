#pragma once

#include <QKeySequence>
#include <QString>

#include <initializer_list>

class QAction;
class QMenu;
class QMenuBar;

namespace pubs::forms {

// One item of a menu: where the window keeps its action (may be null), its object name, its
// caption with '&' before the access key ("-" makes a separator), its shortcut, and the
// desktop's standard key of the command, whose keys it takes besides (standardShortcuts).
struct MenuItem {
    QAction** action;
    const char* name;
    QString caption;
    QKeySequence shortcut = {};
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
};

// Appends the menu `caption` (with its access key) named `name` to `bar`, with its items in
// order. A shortcut works from anywhere in the window, and the menu shows it beside the item.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption, std::initializer_list<MenuItem> items);

}  // namespace pubs::forms
