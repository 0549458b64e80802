/*
 * Builds a text-only tool bar whose buttons are found again by key. addButton stores the key as a
 * dynamic property of the action, which button() compares, and captures the same key for the
 * signal sent when the action triggers.
 */
#include "platform/forms/tool_bar.h"

#include <QAction>
#include <QToolButton>

namespace pubs::forms {

namespace {
const char* const kKey = "pubsKey";
}

ToolBar::ToolBar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QAction* ToolBar::addButton(const QString& key, const QString& caption) {
    QAction* action = addAction(caption);
    action->setProperty(kKey, key);
    widgetForAction(action)->setAccessibleName(caption);
    connect(action, &QAction::triggered, this, [this, key] { Q_EMIT buttonClick(key); });
    return action;
}

QToolButton* ToolBar::button(const QString& key) const {
    // If two actions share a key, the first in the bar's order is returned.
    for (QAction* action : actions())
        if (action->property(kKey).toString() == key)
            return qobject_cast<QToolButton*>(widgetForAction(action));
    return nullptr;
}

}  // namespace pubs::forms
