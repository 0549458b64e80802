#pragma once

// The end of a baseline's start: the process quits once its window has painted, as a suite
// program does under PUBS_EXIT_AFTER_FIRST_PAINT. Written here, not taken from the suite, so
// the baselines link no library of the suite and load none of what the suite loads.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace bench {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

}  // namespace bench
