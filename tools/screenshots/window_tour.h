#pragma once

#include <QString>

#include <functional>

class QApplication;
class QWidget;

namespace pubs::tools {

// A walk through every window of the suite, as a user first sees each: the docs' pictures and
// the test of every window's layout take the same walk.
//
// Each window is made and loaded as its program's main() makes it, on the configured
// database, shown, and handed to look(); a dialog or message box is opened as a user opens it,
// handed to look(), and closed with Escape, so nothing is written. The last is the login
// dialog, for which the sample login sa is given a password: a walk needs a database of its
// own.
class WindowTour {
public:
    explicit WindowTour(QApplication& app) : app_(app) {}
    virtual ~WindowTour() = default;
    WindowTour(const WindowTour&) = delete;
    WindowTour& operator=(const WindowTour&) = delete;

    void run();

    // The steps of the walk. The windows that follow program() are that program's: its title
    // names its message boxes and its icon stands in their title bars, as its main() sets them.
    void program(const QString& title);
    // Shows `window` and looks at it.
    void take(QWidget* window, const QString& name);
    // Runs `open`, which opens a modal dialog or message box and returns once it is closed: the
    // modal is looked at as it opens and closed with Escape, as the user would close it.
    void takeModal(const QString& name, const std::function<void()>& open);

protected:
    // `name` names the window as the docs' pictures do ("deskfront-edit-author").
    virtual void look(QWidget* window, const QString& name) = 0;
    // A fault of the walk itself (a dialog that never opened).
    virtual void report(const QString& name, const QString& problem) = 0;

private:
    QApplication& app_;
};

// The application's look for a dark desktop: the Adwaita-Dark style where it is installed,
// else Fusion with a dark palette. Returns the style's name.
QString useDarkLook(QApplication& app);

}  // namespace pubs::tools
