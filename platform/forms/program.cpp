#include "platform/forms/program.h"

#include "platform/forms/login_dialog.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace pubs::forms {

namespace {

// PUBS_EXIT_AFTER_FIRST_PAINT=1 ends the program once its first window has painted: the
// start-up benchmark times a program's start to its first picture with it.
class ExitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void prepareProgram() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void initProgram(QApplication& app, const QString& title) {
    // The name is the title of message boxes. It is not set as the display name, which the
    // window system would append to every window's caption.
    app.setApplicationName(title);
    app.setOrganizationName(QStringLiteral("pubs-suite"));
    installLoginDialog();
    if (qEnvironmentVariableIntValue("PUBS_EXIT_AFTER_FIRST_PAINT"))
        app.installEventFilter(new ExitAfterFirstPaint(&app));
}

}  // namespace pubs::forms
