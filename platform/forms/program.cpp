#include "platform/forms/program.h"

#include "platform/forms/login_dialog.h"
#include "platform/sql/private_memory.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace pubs::forms {

namespace {

// PUBS_EXIT_AFTER_FIRST_PAINT=1 ends the program once its first window has painted: the
// start-up benchmark times a program's start to its first picture with it. With
// PUBS_SCREENSHOT=FILE.png that first window is saved to the file first (the docs' pictures).
//
// A message box or dialog shown by a load handler paints before the program's event loop runs,
// when a quit does nothing: it is closed instead, as the user would close it, and the next
// window's paint quits. A message box closed so is written to standard error, so a run that
// no one watches still tells what the program said.
class ExitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            auto* window = static_cast<QWidget*>(watched);
            const QString screenshot = std::exchange(screenshot_, QString());
            QTimer::singleShot(0, qApp, [window, screenshot] {
                if (!screenshot.isEmpty())
                    window->grab().save(screenshot);
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    if (const auto* box = qobject_cast<QMessageBox*>(modal))
                        std::fputs(qUtf8Printable(QStringLiteral("Message: %1\n").arg(box->text())), stderr);
                    modal->close();
                }
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QString screenshot_ = qEnvironmentVariable("PUBS_SCREENSHOT");
};

}  // namespace

void prepareProgram() {
    sql::keepMemoryPrivate();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void initProgram(QApplication& app, const QString& title) {
    // The name is the title of message boxes. It is not set as the display name, which the
    // window system would append to every window's caption.
    app.setApplicationName(title);
    app.setOrganizationName(QStringLiteral("pubs-suite"));
    app.setWindowIcon(programIcon(title.toLower().replace(u' ', u'-')));
    installLoginDialog();
    if (qEnvironmentVariableIntValue("PUBS_EXIT_AFTER_FIRST_PAINT") ||
        qEnvironmentVariableIsSet("PUBS_SCREENSHOT"))
        app.installEventFilter(new ExitAfterFirstPaint(&app));
}

QIcon programIcon(const QString& name) {
    // From the pixmap rather than the file name: a QIcon made from a file name first looks
    // through the icon-engine plug-ins for one of its suffix, a cost every start would pay. For
    // the same reason the reader is told the format and not to guess: guessing loads every
    // image-format plug-in to ask whether it reads the file (4 million instructions, 5 % of a
    // start), before Qt's own PNG reader is tried.
    const QString path = QStringLiteral(":/pubs/icons/%1.png").arg(name);
    if (!QFile::exists(path))
        return {};
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace pubs::forms
