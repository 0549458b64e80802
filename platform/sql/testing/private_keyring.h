#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pubs::testing {

// A system keyring of the test's own: a D-Bus session bus with a GNOME keyring on it, unlocked,
// in a temporary folder, ended when the object goes. It points this process's session bus
// (DBUS_SESSION_BUS_ADDRESS) at itself, so the suite's "remember the password" reaches it.
// Qt and libsecret keep the first session bus they reach: start it in main(), before the
// QApplication, and keep it for the whole test program.
class PrivateKeyring {
public:
    // Null with `problem` set when the machine lacks the keyring (scripts/setup installs it),
    // and with `problem` and `failed` set when it did not start.
    static std::unique_ptr<PrivateKeyring> start(QString* problem, bool* failed);
    ~PrivateKeyring();

private:
    PrivateKeyring() = default;

    QTemporaryDir folder_;
    QProcess bus_;
    QProcess keyring_;
};

}  // namespace pubs::testing
