/*
 * Tells whether a password store can be reached over the session bus, and gives access to the
 * separately loaded library that does the storing. The two are independent: the check never loads
 * the library.
 */
#include "contracts/keyring.h"

#include "contracts/detail/keyring_library.h"
#include "platform/sql/suite_library.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

namespace pubs::settings {

bool keyringAvailable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Must come before the interface is used, which is null without a connection.
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    // The services through which the system keyring library stores a password.
    const QStringList services = {QStringLiteral("org.freedesktop.secrets"),
                                  QStringLiteral("org.kde.kwalletd5"),
                                  QStringLiteral("org.kde.kwalletd6")};
    const QStringList startable = daemon->activatableServiceNames();
    for (const QString& service : services)
        if (daemon->isServiceRegistered(service) || startable.contains(service))
            return true;
    return false;
}

namespace detail {

const KeyringLibrary& keyringLibrary() {
    // If loading throws, the static stays uninitialised, so the next call tries again.
    static const KeyringLibrary& library =
        sql::suiteLibrary<KeyringLibrary>(PUBS_KEYRING_LIBRARY, "pubs_keyring_library",
                                          QStringLiteral("the system keyring"));
    return library;
}

}  // namespace detail

}  // namespace pubs::settings
