/*
 * Lets tests run against a registry of their own and start the regsvr program. ScopedRegistry
 * changes the environment of the whole process, and a child started by runRegsvr() inherits it, so
 * both work on the same file while the object lives.
 */
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace pubs::com::testing {

// Points the runtime at a registry file of its own in a fresh folder, for one test.
class ScopedRegistry {
public:
    ScopedRegistry() : previous_(qgetenv("PUBS_COM_REGISTRY")) {
        qputenv("PUBS_COM_REGISTRY", QFile::encodeName(path()));
    }
    ~ScopedRegistry() {
        // Runs before the members are destroyed, so the variable stops naming the folder before
        // QTemporaryDir deletes it. An empty former value is restored as unset, which
        // registryPath() treats alike.
        if (previous_.isEmpty())
            qunsetenv("PUBS_COM_REGISTRY");
        else
            qputenv("PUBS_COM_REGISTRY", previous_);
    }

    QString path() const { return folder_.filePath(QStringLiteral("registry.ini")); }
    QString folder() const { return folder_.path(); }

    void write(const QByteArray& contents) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray read() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

struct RegsvrRun {
    int exitCode = -1;
    QString output;  // stdout and stderr together
};

inline RegsvrRun runRegsvr(const QStringList& arguments, const QString& workingFolder = {}) {
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(PUBS_TEST_REGSVR), arguments);
    // A program that fails to start or runs past 30 seconds gives exit code -1 and no output; a
    // crash also gives -1 but keeps its output.
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

#ifdef PUBS_TEST_COMPONENT
inline QString testComponent() { return QStringLiteral(PUBS_TEST_COMPONENT); }
#endif

}  // namespace pubs::com::testing
