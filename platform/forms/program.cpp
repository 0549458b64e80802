#include "platform/forms/program.h"

#include "platform/forms/login_dialog.h"
#include "platform/sql/private_memory.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string_view>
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

// --help and --version as Qt has them, and nothing else: exit code 2 for anything else, as for
// the suite's tools (Qt's own parser ends with 1 there).
void takeCommandLine(const QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate(
            "pubs::forms::initProgram",
            "%1 is a program of Pubs Suite. It takes no arguments: its settings are\n"
            "the suite's, pubs-suite.conf in $PUBS_SUITE_HOME when that is set, else in\n"
            "~/.config/pubs-suite.")
            .arg(QCoreApplication::applicationName()));
    parser.addHelpOption();
    parser.addVersionOption();
    QString problem;
    if (!parser.parse(app.arguments()))
        problem = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        problem =
            QCoreApplication::translate("pubs::forms::initProgram", "Unexpected argument '%1'.")
                .arg(parser.positionalArguments().front());
    if (!problem.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("%1: %2\n%3").arg(QCoreApplication::applicationName(), problem,
                                                               parser.helpText())),
                   stderr);
        std::exit(2);
    }
    parser.process(app);  // ends the program for --help, --help-all and --version
}

// The suite's texts in the first of the user's languages it has a translation for (LANGUAGE,
// else LC_ALL, LC_MESSAGES or LANG, as QLocale reads them; no locale need be generated), and
// Qt's own (its buttons, its dialogs' texts) in the same language. With none, every text is
// English, Qt's too, so a window never mixes two languages; English has a catalogue of its
// own for the texts that count ("1 author", "2 authors"). Installed once in a process, however
// many programs a tool starts in it.
void installTranslations(QCoreApplication& app) {
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    auto* suite = new QTranslator(&app);
    const auto load = [suite](const QLocale& locale) {
        return suite->load(locale, QStringLiteral("pubs-suite"), QStringLiteral("_"),
                           QStringLiteral(":/pubs/translations"));
    };
    if (!load(QLocale()) && !load(QLocale(QLocale::English))) {
        delete suite;
        return;
    }
    QCoreApplication::installTranslator(suite);
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(suite->language()), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;  // Qt's translations are not installed: its buttons stay in English
}

}  // namespace

void prepareProgram(int argc, char* argv[]) {
    sql::keepMemoryPrivate();
    const bool display = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    for (int i = 1; !display && i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v" ||
            argument == "--version") {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            break;
        }
    }
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void initProgram(QApplication& app, const QString& title, CommandLine commandLine) {
    // The name is the title of message boxes. It is not set as the display name, which the
    // window system would append to every window's caption.
    app.setApplicationName(title);
    app.setApplicationVersion(QStringLiteral(PUBS_VERSION));
    app.setOrganizationName(QStringLiteral("pubs-suite"));
    const QString name = title.toLower().replace(u' ', u'-');
    app.setWindowIcon(programIcon(name));
    // A desktop finds a window's entry, and its icon, by this name (Wayland's app id).
    QGuiApplication::setDesktopFileName(name == u"pubs-suite" ? name : QStringLiteral("pubs-suite-") + name);
    installTranslations(app);
    if (commandLine == CommandLine::Program)
        takeCommandLine(app);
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
