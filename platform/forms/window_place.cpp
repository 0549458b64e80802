#include "platform/forms/window_place.h"

#include "contracts/settings.h"
#include "platform/files/checked_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <optional>

namespace pubs::forms {

namespace {

// How much of a window's top edge a screen must show for a stored place to count: enough to
// take hold of its title bar.
constexpr int kHoldWidth = 64;
constexpr int kHoldHeight = 16;

struct Place {
    QPoint position;  // the frame's top left corner
    QSize size;       // the client area, a main window's menu bar with it
    bool maximized = false;
    friend bool operator==(const Place&, const Place&) = default;
};

QString placesPath() {
    return QDir(settings::settingsFolder()).filePath(QStringLiteral("windows.conf"));
}

// Whether QSettings may open the file: nothing stands there, or a regular file of text does.
// QSettings would read a named pipe for ever.
bool usable(const QString& path) {
    const files::CheckedFile file(path, files::CheckedFile::kTextFileLimit);
    return file.missing() || file.isOpen();
}

QString groupOf(const QWidget& window) {
    return QCoreApplication::applicationName() + u'/' + window.objectName();
}

std::optional<Place> storedPlace(const QWidget& window) {
    const QString path = placesPath();
    if (!QFile::exists(path) || !usable(path))
        return std::nullopt;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(groupOf(window));
    if (!file.contains(QStringLiteral("position")) || !file.contains(QStringLiteral("size")))
        return std::nullopt;
    return Place{file.value(QStringLiteral("position")).toPoint(),
                 file.value(QStringLiteral("size")).toSize(),
                 file.value(QStringLiteral("maximized")).toBool()};
}

void store(const QWidget& window, const Place& place) {
    const QString path = placesPath();
    if (!usable(path) || !QDir().mkpath(settings::settingsFolder()))
        return;
    // QSettings writes the whole file anew through a temporary one, under a lock that another
    // program closing its window at the same moment waits for, and keeps that program's groups.
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(groupOf(window));
    file.setValue(QStringLiteral("position"), place.position);
    file.setValue(QStringLiteral("size"), place.size);
    file.setValue(QStringLiteral("maximized"), place.maximized);
    file.endGroup();
    // A place that cannot be written is not kept; nothing else depends on it.
    file.sync();
}

Place currentPlace(const QWidget& window) {
    if (!window.isMaximized())
        return {window.pos(), window.size(), false};
    // The place it goes back to: its normal geometry, framed as pos() frames the window.
    const QPoint frame = window.geometry().topLeft() - window.pos();
    return {window.normalGeometry().topLeft() - frame, window.normalGeometry().size(), true};
}

// The screen that shows enough of a window at `position` to take hold of it, or null.
QScreen* screenHolding(QPoint position, int width) {
    const QRect hold(position, QSize(std::min(width, kHoldWidth), kHoldHeight));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(hold))
            return screen;
    return nullptr;
}

void restore(QWidget& window, const Place& place) {
    const bool sizable = window.minimumSize() != window.maximumSize();
    QScreen* screen = screenHolding(place.position, place.size.width());
    if (sizable && place.size.isValid()) {
        const QSize room = (screen ? screen : window.screen())->availableSize();
        window.resize(place.size.boundedTo(room).expandedTo(window.minimumSize()));
    }
    if (screen)
        window.move(place.position);
    if (sizable && place.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// Stores the window's place when it closes, if the user changed it since it was shown. Where
// it was shown counts from its first paint: until then the window system may still be placing
// it (a frame around it moves it).
class PlaceKeeper final : public QObject {
public:
    explicit PlaceKeeper(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !shown_) {
            shown_ = currentPlace(window_);
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && shown_) {
            const Place now = currentPlace(window_);
            if (now != *shown_)
                store(window_, now);
            shown_ = now;
        }
        return false;
    }

private:
    QWidget& window_;
    std::optional<Place> shown_;  // where the window stood when it was first painted
};

}  // namespace

void keepWindowPlace(QWidget& window) {
    if (const std::optional<Place> place = storedPlace(window))
        restore(window, *place);
    new PlaceKeeper(window);
}

}  // namespace pubs::forms
