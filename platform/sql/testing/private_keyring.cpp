/*
 * Runs a D-Bus session bus and a keyring daemon as child processes, and directs this process to
 * that bus. The bus must be up before the keyring, which connects to it. This process's own bus
 * address is changed last, once the keyring has answered, so a start that fails leaves the address
 * as it was. Both children live in one temporary folder and end with the object.
 */
#include "platform/sql/testing/private_keyring.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <functional>

namespace pubs::testing {

namespace {

constexpr int kStartMs = 15'000;

// Polls every 20 ms until the condition holds. The condition is tried before the clock is read, so
// one that already holds costs no sleep, and a slow one can run past the limit by its own
// duration.
bool waitFor(const std::function<bool()>& ready) {
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (waited.elapsed() > kStartMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Whether the bus has a secret service: asked with the bus's own tool, so that nothing in this
// process reaches the bus before the QApplication does.
bool secretServiceOn(const QProcessEnvironment& environment) {
    QProcess ask;
    ask.setProcessEnvironment(environment);
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:org.freedesktop.secrets")});
    // A tool that cannot start or does not end in time counts as no service, and the caller's
    // polling asks again.
    return ask.waitForFinished(kStartMs) && ask.readAllStandardOutput().contains("boolean true");
}

}  // namespace

std::unique_ptr<PrivateKeyring> PrivateKeyring::start(QString* problem, bool* failed) {
    *failed = false;
    // A missing tool returns with `failed` still false, which lets the caller tell a machine
    // without a keyring from one that would not start.
    for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            *problem = QStringLiteral("%1 is not installed (scripts/setup installs the keyring)").arg(QLatin1String(tool));
            return nullptr;
        }
    }
    // make_unique cannot reach the private constructor. From here on, an early return destroys the
    // object and with it whatever has been started.
    std::unique_ptr<PrivateKeyring> keyring(new PrivateKeyring);
    const QDir folder(keyring->folder_.path());
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
    // Their messages are no part of the test's (the bus's warning about its file limit, the
    // keyring's variables for a shell).
    for (QProcess* process : {&keyring->bus_, &keyring->keyring_}) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    }
    // Without --nofork the daemon could detach, and the destructor would no longer hold the
    // process to end.
    keyring->bus_.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address});
    if (!waitFor([&] { return QFile::exists(folder.filePath(QStringLiteral("bus"))); })) {
        *problem = QStringLiteral("the test's D-Bus session bus did not start");
        *failed = true;
        return nullptr;
    }

    // The keyring keeps its files and its control socket in the folder; its password is the
    // test's, written on its standard input.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These changes reach only the keyring's process; this one keeps its own environment for now.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
    folder.mkpath(QStringLiteral("data"));
    folder.mkpath(QStringLiteral("run"));
    // The XDG rules require a runtime directory that only its owner can use.
    QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    keyring->keyring_.setProcessEnvironment(environment);
    keyring->keyring_.start(QStringLiteral("gnome-keyring-daemon"),
                            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (keyring->keyring_.waitForStarted(kStartMs)) {
        keyring->keyring_.write("test keyring");
        keyring->keyring_.waitForBytesWritten(kStartMs);
        // End of input tells the daemon that the password is complete.
        keyring->keyring_.closeWriteChannel();
    }
    // The state is tested first, so a daemon that never started does not cost the whole wait.
    // After that both signs are needed: the file shows that the login keyring was created, the bus
    // name that the service can be reached.
    if (keyring->keyring_.state() != QProcess::Running ||
        !waitFor([&] {
            return QFile::exists(folder.filePath(QStringLiteral("data/keyrings/login.keyring"))) &&
                   secretServiceOn(environment);
        })) {
        *problem = QStringLiteral("the test's keyring did not start");
        *failed = true;
        return nullptr;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return keyring;
}

PrivateKeyring::~PrivateKeyring() {
    // The keyring goes first, while the bus it is connected to still runs. A child that ignores
    // the polite request for five seconds is killed, and the last wait collects it before its
    // QProcess is destroyed. The folder, declared first, is removed after both.
    for (QProcess* process : {&keyring_, &bus_}) {
        process->terminate();
        if (!process->waitForFinished(5'000))
            process->kill();
        process->waitForFinished();
    }
}

}  // namespace pubs::testing
