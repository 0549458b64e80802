/*
 * Gives the four moves their names, captions and shortcut keys. navigationName() holds each
 * English word once: navigationKey() returns it untranslated, so code can look a button up by it
 * in any language, while navigationCaption() passes it through the installed translations.
 */
#include "platform/forms/navigation.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

namespace pubs::forms {

namespace {

// The macro only marks the word for the translation tools; its context must equal the one
// navigationCaption() passes, or the lookup fails and the caption stays English.
const char* navigationName(Navigation to) {
    switch (to) {
    case Navigation::First:
        return QT_TRANSLATE_NOOP("pubs::forms::Navigation", "First");
    case Navigation::Previous:
        return QT_TRANSLATE_NOOP("pubs::forms::Navigation", "Previous");
    case Navigation::Next:
        return QT_TRANSLATE_NOOP("pubs::forms::Navigation", "Next");
    case Navigation::Last:
        return QT_TRANSLATE_NOOP("pubs::forms::Navigation", "Last");
    }
    return "";
}

}  // namespace

QString navigationKey(Navigation to) {
    return QString::fromLatin1(navigationName(to));
}

QString navigationCaption(Navigation to) {
    return QCoreApplication::translate("pubs::forms::Navigation", navigationName(to));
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
    // Translated at the time of the call, so translators must be installed before; in English,
    // Previous gives "Previous (Ctrl+PgUp)".
    action->setToolTip(QCoreApplication::translate("pubs::forms::Navigation", "%1 (%2)")
                           .arg(navigationCaption(to), key.toString(QKeySequence::NativeText)));
}

}  // namespace pubs::forms
