#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A program of the suite run as a user runs it, for the tests that look at what a program
// leaves behind: a process of its own, started from the build's program folder.
namespace pubs::testing {

struct ProgramRun {
    qint64 processId = 0;
    bool ended = false;  // by itself, within the time allowed
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray output;               // standard output and error, merged
    QList<QByteArray> commandLines;  // of the program and every process it started, as seen while it ran
};

// The build's program folder, where the tests, the programs and the build's registry lie.
QString programFolder();

// The executables of the suite's programs (those of the launcher's list that this build has).
QStringList builtPrograms();

struct ProgramStart {
    QString program;  // in the program folder
    QStringList arguments;
};

// AsUser runs the programs as a user whom file permissions bind, even under root (see
// without_file_capabilities.h), so that a read-only file is read-only to them too.
enum class Permissions { AsStarted, AsUser };

// Runs the programs at once, each in `environment` with standard input closed, and waits up to
// `timeoutMs` for their end; a program still running then is killed. The runs come in the order
// of `starts`.
QList<ProgramRun> runPrograms(const QList<ProgramStart>& starts, const QProcessEnvironment& environment,
                              Permissions permissions = Permissions::AsStarted, int timeoutMs = 60000);
inline ProgramRun runProgram(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, int timeoutMs = 60000) {
    return runPrograms({{program, arguments}}, environment, Permissions::AsStarted, timeoutMs).front();
}

// What another process of the user can learn of process `pid`'s memory: whether one without the
// capability to trace others, as a user's processes are, may open /proc/PID/mem (under root,
// `pid` must lack that capability too, or its larger set of capabilities keeps out any
// process with fewer); and the limits of a core dump of it, soft and hard ("0 0": none is
// written), from /proc/PID/limits. Empty when the process is gone.
struct MemoryExposure {
    bool readable = false;
    QString coreLimit;
};
MemoryExposure memoryExposure(qint64 pid);

// The regular files in `folder`, and with Depth::Subfolders in its subfolders, changed at
// `since` or later whose first kSearchedBytes hold any of `needles`. What is
// not on the folder's own file system is not looked at, nor procfs or sysfs: no program writes
// there, and a file there may never end. Symbolic links are not followed; files that cannot be
// read are passed over.
enum class Depth { Folder, Subfolders };
inline constexpr qint64 kSearchedBytes = qint64(64) << 20;  // far more than a program writes in a test
QStringList filesHolding(const QString& folder, const QList<QByteArray>& needles, const QDateTime& since,
                         Depth depth = Depth::Subfolders);

}  // namespace pubs::testing
