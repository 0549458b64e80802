/*
 * Builds one menu from a list of item descriptions, in list order, and hands each new action back
 * through the pointer its item gives.
 */
#include "platform/forms/menus.h"

#include "platform/forms/standard_keys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace pubs::forms {

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption, std::initializer_list<MenuItem> items) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    for (const MenuItem& item : items) {
        QAction* action = item.caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(item.caption);
        action->setObjectName(QLatin1String(item.name));
        // UnknownKey means the command has no standard key, so the item's own shortcut is set
        // alone, an empty one leaving it without a key.
        if (item.standard == QKeySequence::UnknownKey)
            action->setShortcut(item.shortcut);
        else
            action->setShortcuts(standardShortcuts(item.standard, item.shortcut));
        if (item.action)
            *item.action = action;
    }
    return menu;
}

}  // namespace pubs::forms
