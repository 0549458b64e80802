/*
 * Converts twips to pixels for each axis at the logical DPI of one screen; the placing and sizing
 * functions pass their lengths through these conversions before handing them to Qt.
 */
#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pubs::forms {

namespace {

constexpr double kFallbackDpi = 96.0;

const QScreen* screenOf(const QWidget* context) {
    return context ? context->screen() : QGuiApplication::primaryScreen();
}

// The product is a double, so a large length does not overflow int before the division. At 96 DPI,
// 7 twips (0.47) give 0 and 8 (0.53) give 1.
int toPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

}  // namespace

int twipsToPixelsX(int twips, const QWidget* context) {
    const QScreen* screen = screenOf(context);
    return toPixels(twips, screen ? screen->logicalDotsPerInchX() : kFallbackDpi);
}

int twipsToPixelsY(int twips, const QWidget* context) {
    const QScreen* screen = screenOf(context);
    return toPixels(twips, screen ? screen->logicalDotsPerInchY() : kFallbackDpi);
}

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    // Position and extent round separately: at 96 DPI, left 8 and width 8 end at pixel 2, though
    // 16 twips alone make 1.
    widget->setGeometry(twipsToPixelsX(left, widget), twipsToPixelsY(top, widget),
                        twipsToPixelsX(width, widget), twipsToPixelsY(height, widget));
}

void setClientSizeTwips(QWidget* window, int width, int height) {
    setClientSize(window, QSize(twipsToPixelsX(width, window), twipsToPixelsY(height, window)));
}

void setClientSize(QWidget* window, QSize size) {
    const auto* main = qobject_cast<const QMainWindow*>(window);
    // menuWidget() returns null without a menu bar, where menuBar() would create one.
    const int menuBar = main && main->menuWidget() ? main->menuWidget()->sizeHint().height() : 0;
    window->resize(size.width(), size.height() + menuBar);
}

void placeWindowTwips(QWidget* window, int left, int top) {
    window->move(twipsToPixelsX(left, window), twipsToPixelsY(top, window));
}

}  // namespace pubs::forms
