#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pubs::forms {

namespace {

constexpr double kFallbackDpi = 96.0;

const QScreen* screenOf(const QWidget* context) {
    return context ? context->screen() : QGuiApplication::primaryScreen();
}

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
    widget->setGeometry(twipsToPixelsX(left, widget), twipsToPixelsY(top, widget),
                        twipsToPixelsX(width, widget), twipsToPixelsY(height, widget));
}

void setClientSizeTwips(QWidget* window, int width, int height) {
    window->resize(twipsToPixelsX(width, window), twipsToPixelsY(height, window));
}

}  // namespace pubs::forms
