#pragma once

#include <QIcon>
#include <QString>

class QApplication;

namespace pubs::forms {

// Start-up of every program of the suite, in the order Qt needs:
//
//   int main(int argc, char* argv[]) {
//       pubs::forms::prepareProgram(argc, argv);
//       QApplication app(argc, argv);
//       pubs::forms::initProgram(app, QStringLiteral("Penroll"));
//       ...
//   }

// What must be done before the QApplication exists: the process's memory is kept private, as
// that of one holding passwords (sql::keepMemoryPrivate()), and fractional screen scale factors
// are passed through, so twips map to the same physical size on every screen. Given the
// program's command line, a program asked for its help or version where the session has no
// display (a terminal over ssh) prints them on Qt's offscreen platform instead of failing to
// open one.
void prepareProgram(int argc = 0, char* argv[] = nullptr);

// What initProgram() makes of the process's command line.
enum class CommandLine {
    // The program's own. A program takes no arguments: --help and --version print and end it
    // with exit code 0, anything else is refused with exit code 2. Qt's own options (-platform,
    // -style, -session, ...) are Qt's, taken before.
    Program,
    // A test's or a tool's that hosts the program's windows, which reads it itself.
    Ignored,
};

// `title` is the deliverable's name: the application name (which names its settings and is the
// class of its windows for the window system) and the display name that message boxes without
// a title of their own carry. The program's icon, in its windows' title bars, is the one named
// after it ("Pubs Suite" is the launcher's), and so is its desktop entry: the desktop file name
// is pubs-suite-penroll for "Penroll", pubs-suite for the launcher.
void initProgram(QApplication& app, const QString& title, CommandLine commandLine = CommandLine::Program);

// The icon of one program of the suite, by its executable's name ("penroll"; "pubs-suite" for
// the suite itself); a null icon for a name that has none.
QIcon programIcon(const QString& name);

}  // namespace pubs::forms
