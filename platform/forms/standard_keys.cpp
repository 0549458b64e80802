/*
 * Gives windows their common shortcuts as QActions owned by the widget, and shows the program's
 * help page. addStandardKeys ties the help key to openHelpPage, which builds the page's path,
 * checks that the file exists and hands its URL to the installed opener or else to the desktop.
 * The page name and the opener are process-wide state, read at each opening, so a change counts
 * from the next one.
 */
#include "platform/forms/standard_keys.h"

#include "platform/forms/message_boxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace pubs::forms {

namespace {

// The function-local static is made at its first use, so it is ready even for a call made during
// static initialisation.
std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

QString& helpPageName() {
    static QString name;
    return name;
}

// The widget owns the action as its parent, but only addAction makes the shortcut live: an action
// on no widget does not fire by key.
QAction* addKey(QWidget* widget, const char* name, const QString& text, const QList<QKeySequence>& keys,
                Qt::ShortcutContext context) {
    auto* action = new QAction(text, widget);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    widget->addAction(action);
    return action;
}

}  // namespace

QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey standard, const QKeySequence& usual) {
    // The key a menu shows is the first of the list, so the usual one leads; where the desktop
    // binds it too, it is not added again.
    QList<QKeySequence> keys{usual};
    for (const QKeySequence& key : QKeySequence::keyBindings(standard))
        if (key != usual)
            keys.append(key);
    return keys;
}

void addStandardKeys(QWidget* window, const WindowKeys& keys) {
    QAction* help =
        addKey(window, "actHelp", QCoreApplication::translate("pubs::forms::StandardKeys", "Help"),
               standardShortcuts(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)),
               Qt::WindowShortcut);
    QObject::connect(help, &QAction::triggered, window, [window] { openHelpPage(window); });
    QAction* close = addKey(
        window, "actClose", QCoreApplication::translate("pubs::forms::StandardKeys", "Close"),
        standardShortcuts(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)),
        Qt::WindowShortcut);
    // Goes through QWidget::close, so a window's closeEvent can still refuse.
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    if (keys.quit)
        keys.quit->setShortcuts(standardShortcuts(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
}

void pressOnKey(QWidget* widget, QKeySequence::StandardKey key, QAbstractButton* button) {
    QAction* press = addKey(widget, "actPress", button->text(), QKeySequence::keyBindings(key), Qt::WidgetShortcut);
    // With the button as context object the connection ends when the button is deleted, so the
    // captured pointer is not used after that.
    QObject::connect(press, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

void setHelpPage(const QString& name) {
    helpPageName() = name;
}

QString helpPagePath() {
    // Worked out at each call, so an application name set later still counts while no page is
    // named.
    const QString name =
        helpPageName().isEmpty() ? QCoreApplication::applicationName().toLower() : helpPageName();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" PUBS_HELP_PAGES_FROM_BIN "/%1.html").arg(name));
}

void openHelpPage(QWidget* window) {
    const QString page = helpPagePath();
    if (!QFileInfo(page).isFile()) {
        showMessage(window,
                    QCoreApplication::translate(
                        "pubs::forms::StandardKeys",
                        "The help page of %1 is not there: %2 is missing. The pages are "
                        "installed with the suite.")
                        .arg(QCoreApplication::applicationName(), QDir::toNativeSeparators(page)),
                    Buttons::Ok, Icon::Warning);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(page);
    // An installed opener replaces the desktop's altogether: when it returns false, the desktop is
    // not tried.
    const bool opened = urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        showMessage(window,
                    QCoreApplication::translate(
                        "pubs::forms::StandardKeys",
                        "The help page %1 could not be opened: the desktop has no browser "
                        "for it. Open the file in a browser yourself.")
                        .arg(QDir::toNativeSeparators(page)),
                    Buttons::Ok, Icon::Warning);
}

void setUrlOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

}  // namespace pubs::forms
