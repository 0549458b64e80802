#pragma once

#include "platform/sql/driver.h"

#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// Runs pubs-admin as a user would: a process with a command line, an exit code and output.
namespace pubs::testing {

struct Run {
    int exitCode = -1;
    QString output;
};

// Where pubs-admin's standard output goes: a pipe (its errors go there too), or a terminal as in
// a shell (its errors go to the pipe, read after it).
enum class Output { Pipe, Terminal };

inline Run pubsAdmin(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                     Output output = Output::Pipe) {
    int terminal = -1;  // the pseudo-terminal's controlling side
    int screen = -1;    // its other side, the program's standard output
    if (output == Output::Terminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 ||
            (screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0)
            qFatal("no pseudo-terminal");
        ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own has no terminal, so a password prompt fails at once instead of
    // waiting for the developer who runs the tests; a terminal for its output is no controlling one.
    process.setChildProcessModifier([screen] {
        ::setsid();
        if (screen >= 0)
            ::dup2(screen, STDOUT_FILENO);
    });
    process.start(QStringLiteral(PUBS_ADMIN_PATH), arguments);
    QByteArray shown;
    const auto readTerminal = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while (terminal >= 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0)
            shown.append(buffer, n);
    };
    // Read as it runs: a full terminal would stop it.
    QDeadlineTimer deadline(120000);
    while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning && !deadline.hasExpired())
        readTerminal();
    readTerminal();
    if (terminal >= 0) {
        ::close(screen);
        ::close(terminal);
    }
    if (process.state() != QProcess::NotRunning)
        return {};
    return {process.exitCode(), QString::fromUtf8(shown + process.readAll())};
}

inline qint64 count(sql::Driver& driver, const QString& table) {
    auto st = driver.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
    st->execute();
    return st->fetch() ? st->value(0).toLongLong() : -1;
}

}  // namespace pubs::testing
