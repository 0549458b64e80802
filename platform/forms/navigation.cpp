/*
 * Maps each Navigation value to a caption and a shortcut, and gives an action the shortcut plus a
 * tool tip showing both.
 */
#include "platform/forms/navigation.h"

#include <QAction>
#include <QKeySequence>

namespace pubs::forms {

QString navigationCaption(Navigation to) {
    switch (to) {
    case Navigation::First:
        return QStringLiteral("First");
    case Navigation::Previous:
        return QStringLiteral("Previous");
    case Navigation::Next:
        return QStringLiteral("Next");
    case Navigation::Last:
        return QStringLiteral("Last");
    }
    // Reached only by a value outside the enumerators; setNavigationKey() then has an empty key,
    // which leaves the action without a shortcut.
    return {};
}

void setNavigationKey(QAction* action, Navigation to) {
    QKeySequence key;
    switch (to) {
    case Navigation::First:
        key = QKeySequence(Qt::ALT | Qt::Key_Home);
        break;
    case Navigation::Previous:
        key = QKeySequence(Qt::CTRL | Qt::Key_PageUp);
        break;
    case Navigation::Next:
        key = QKeySequence(Qt::CTRL | Qt::Key_PageDown);
        break;
    case Navigation::Last:
        key = QKeySequence(Qt::ALT | Qt::Key_End);
        break;
    }
    action->setShortcut(key);
    // Next, for example, gives "Next (Ctrl+PgDown)" where the platform writes the keys that way.
    action->setToolTip(QStringLiteral("%1 (%2)").arg(navigationCaption(to), key.toString(QKeySequence::NativeText)));
}

}  // namespace pubs::forms
