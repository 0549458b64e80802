#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QUrl;
class QWidget;

namespace pubs::forms {

// `usual`, then the desktop's other keys for `standard`: a command keeps the key its users know
// (shown in its menu) on a desktop that binds another or none (some bind no key to Quit).
QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey standard, const QKeySequence& usual);

// What a window adds to the keys every window takes.
struct WindowKeys {
    // The menu command that ends the program (File > Exit), which takes Ctrl+Q; none in a
    // window without a menu bar.
    QAction* quit = nullptr;
};

// The keys every window of the suite takes, besides its own; each window calls it once:
//
//   F1      the program's help page in the desktop's browser (openHelpPage)
//   Ctrl+W  closes the window, as its frame's close button does (a dialog: as Cancel)
//   Ctrl+Q  the quit command of `keys`, where the window names one
//
// Escape is left to the window: a dialog's cancels it (QDialog), a form's drops an edit.
void addStandardKeys(QWidget* window, const WindowKeys& keys = {});

// `key` on `widget` (while it has the focus) presses `button`, when the button is enabled.
void pressOnKey(QWidget* widget, QKeySequence::StandardKey key, QAbstractButton* button);

// The program's page of the docs: NAME.html in the help pages installed with the suite (beside
// the programs in a build tree). NAME is the application name in lower case unless a program
// names its page here.
void setHelpPage(const QString& name);
QString helpPagePath();

// Opens the program's help page in the desktop's browser; when the page is not there or no
// browser opens it, a message box over `window` says so.
void openHelpPage(QWidget* window);

// How a page is opened: QDesktopServices::openUrl unless a test installs its own, which gets
// the page's URL and says whether it opened; an empty function restores the desktop's.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

}  // namespace pubs::forms
