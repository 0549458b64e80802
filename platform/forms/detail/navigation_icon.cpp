/*
 * Draws the arrow icons of navigation buttons as vector shapes through a custom QIconEngine.
 * navigationIcon() wraps an engine that holds just the direction; Qt then calls paint() directly
 * or through pixmap(), which paints onto a transparent pixmap. Both work from the size they are
 * given, so nothing is kept between calls.
 */
#include "platform/forms/detail/navigation_icon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace pubs::forms::detail {

namespace {

class NavigationIconEngine final : public QIconEngine {
public:
    explicit NavigationIconEngine(Navigation to) : to_(to) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Read at each paint, so a changed application palette shows the next time the icon is
        // painted.
        const QPalette palette = QGuiApplication::palette();
        const QColor colour =
            palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        // A triangle half as high as the square it stands in, pointing the way of the move; the
        // first and last moves add a bar at the end they go to.
        const qreal side = qMin(rect.width(), rect.height());
        // For a 20 by 20 rectangle the triangle is 10 high and 8 wide and the bar 2 wide. With a
        // bar the total is 10, so drawing starts 5 left of the centre.
        const qreal height = side / 2;
        const qreal width = height * 0.8;
        const qreal bar = qMax<qreal>(1, side / 10);
        const bool toEnd = to_ == Navigation::First || to_ == Navigation::Last;
        const bool back = to_ == Navigation::First || to_ == Navigation::Previous;
        const QPointF centre = QRectF(rect).center();
        const qreal total = width + (toEnd ? bar : 0);
        qreal left = centre.x() - total / 2;
        const qreal top = centre.y() - height / 2;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        if (toEnd && back) {
            painter->drawRect(QRectF(left, top, bar, height));
            // The triangle starts where the bar ends, so the two touch and stay centred as one
            // shape.
            left += bar;
        }
        QPainterPath triangle;
        if (back) {
            triangle.moveTo(left, centre.y());
            triangle.lineTo(left + width, top);
            triangle.lineTo(left + width, top + height);
        } else {
            triangle.moveTo(left, top);
            triangle.lineTo(left + width, centre.y());
            triangle.lineTo(left, top + height);
        }
        triangle.closeSubpath();
        painter->drawPath(triangle);
        if (toEnd && !back)
            painter->drawRect(QRectF(left + width, top, bar, height));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, and the arrow covers only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new NavigationIconEngine(to_); }

private:
    Navigation to_;
};

}  // namespace

QIcon navigationIcon(Navigation to) {
    // QIcon takes ownership of the engine.
    return QIcon(new NavigationIconEngine(to));
}

}  // namespace pubs::forms::detail
