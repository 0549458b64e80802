#pragma once

#include "platform/sql/driver.h"

#include <QtTest>

#include <unistd.h>

// Runs pubs-admin as a user would: a process with a command line, an exit code and output.
namespace pubs::testing {

struct Run {
    int exitCode = -1;
    QString output;
};

inline Run pubsAdmin(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own has no terminal, so a password prompt fails at once instead of
    // waiting for the developer who runs the tests.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(PUBS_ADMIN_PATH), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

inline qint64 count(sql::Driver& driver, const QString& table) {
    auto st = driver.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
    st->execute();
    return st->fetch() ? st->value(0).toLongLong() : -1;
}

}  // namespace pubs::testing
