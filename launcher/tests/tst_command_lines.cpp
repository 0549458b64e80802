#include "launcher/launcher_window.h"
#include "platform/forms/program.h"

#include <QtTest>

using pubs::launcher::LauncherWindow;

// Every program of the suite, run as a user or a desktop runs it: it takes --help and --version
// and refuses anything else before it opens a window or a database, and names the desktop entry
// that an install writes for it.
class TestCommandLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takesOnlyHelpAndVersion_data();
    void takesOnlyHelpAndVersion();
    void desktopFileNameIsItsEntrysName_data();
    void desktopFileNameIsItsEntrysName();
};

namespace {

// The launcher and the programs it starts: executable and name.
QList<LauncherWindow::Program> everyProgram() {
    QList<LauncherWindow::Program> programs = LauncherWindow::suitePrograms();
    programs.prepend({QStringLiteral("pubs-suite"), QStringLiteral("Pubs Suite"), {}});
    return programs;
}

}  // namespace

void TestCommandLines::takesOnlyHelpAndVersion_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // {path} the program's path, {name} its name
    QTest::addColumn<QString>("errors");
    QTest::addColumn<bool>("display");  // false: a terminal with no display, as over ssh
    const QString help = QStringLiteral(
        "Usage: {path} [options]\n"
        "{name} is a program of Pubs Suite. It takes no arguments: its settings are\n"
        "the suite's, pubs-suite.conf in $PUBS_SUITE_HOME when that is set, else in\n"
        "~/.config/pubs-suite.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Displays help on commandline options.\n"
        "  --help-all     Displays help including Qt specific options.\n"
        "  -v, --version  Displays version information.\n");
    const QString version = QStringLiteral("{name} " PUBS_VERSION "\n");
    for (const LauncherWindow::Program& program : everyProgram()) {
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s %s", qPrintable(program.executable), what) << program.executable;
        };
        row("help") << QStringList{QStringLiteral("--help")} << 0 << help << QString() << true;
        row("short help") << QStringList{QStringLiteral("-h")} << 0 << help << QString() << true;
        row("version") << QStringList{QStringLiteral("--version")} << 0 << version << QString() << true;
        row("help without a display") << QStringList{QStringLiteral("--help")} << 0 << help << QString() << false;
        row("version without a display") << QStringList{QStringLiteral("-v")} << 0 << version << QString() << false;
        // Qt takes its own options before the program reads the rest.
        row("Qt's option") << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-v")}
                           << 0 << version << QString() << true;
        row("unknown option") << QStringList{QStringLiteral("--bogus-option")} << 2 << QString()
                              << QStringLiteral("{name}: Unknown option 'bogus-option'.\n") + help << true;
        row("argument") << QStringList{QStringLiteral("pubs.db")} << 2 << QString()
                        << QStringLiteral("{name}: Unexpected argument 'pubs.db'.\n") + help << true;
    }
}

// Before the change a program opened its window whatever it was given: the run did not end.
void TestCommandLines::takesOnlyHelpAndVersion() {
    QFETCH(QString, executable);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(bool, display);
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PUBS_SUITE_HOME"), home.path());
    if (!display) {
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(variable));
    }
    const QString path = QDir(QStringLiteral(PUBS_BIN_DIR)).filePath(executable);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the program did not end");
    }
    const QString name = [&] {
        for (const LauncherWindow::Program& program : everyProgram())
            if (program.executable == executable)
                return program.name;
        return QString();
    }();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const auto expected = [&](QString text) {
        return text.replace(QLatin1String("{path}"), path).replace(QLatin1String("{name}"), name);
    };
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()), expected(output));
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), expected(errors));
    // Neither settings nor a database were made: the program ended before it looked for them.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommandLines::desktopFileNameIsItsEntrysName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    for (const LauncherWindow::Program& program : everyProgram())
        QTest::newRow(qPrintable(program.executable))
            << program.name
            << (program.executable == u"pubs-suite" ? program.executable : QStringLiteral("pubs-suite-") + program.executable);
}

// The entry's StartupWMClass is the program's name, the class of its windows (the install test
// checks the entries).
void TestCommandLines::desktopFileNameIsItsEntrysName() {
    QFETCH(QString, name);
    QFETCH(QString, entry);
    pubs::forms::initProgram(static_cast<QApplication&>(*QCoreApplication::instance()), name,
                             pubs::forms::CommandLine::Ignored);
    QCOMPARE(QGuiApplication::desktopFileName(), entry);
    QCOMPARE(QCoreApplication::applicationName(), name);
}

QTEST_MAIN(TestCommandLines)
#include "tst_command_lines.moc"
