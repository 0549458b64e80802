/*
 * Maps provider names, whatever their case, to factories and opens a driver through the one that
 * matches. The registry is built at its first use with three providers; later registrations,
 * listings and lookups share it under one mutex.
 */
#include "platform/sql/provider.h"

#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc_library.h"

#include <QHash>
#include <QMutex>

namespace pubs::sql {

namespace {

// The providers by lower-case name, the suite's own registered first.
struct Registry {
    Registry() {
        add(QStringLiteral("SQLite"), [](const ConnectInfo& info) {
            return embedded::open(info.location.isEmpty() ? embedded::defaultDatabasePath() : info.location,
                                  info.user.isEmpty() ? embedded::kDefaultLogin : info.user, info.password);
        });
        // odbcLibrary() is called inside the factory, so registering the provider loads nothing;
        // opening a connection does.
        add(QStringLiteral("PostgreSQL"), [](const ConnectInfo& info) { return odbcLibrary().openPostgres(info); });
        add(QStringLiteral("SQLOLEDB.1"), [](const ConnectInfo& info) { return odbcLibrary().openSqlServer(info); });
    }

    void add(const QString& name, DriverFactory factory) {
        // Tested before the insert, so a replacement adds no second name: "sqlite" after "SQLite"
        // swaps the factory and the list still shows "SQLite".
        if (!factories.contains(name.toLower()))
            names.append(name);
        factories.insert(name.toLower(), std::move(factory));
    }

    QMutex mutex;
    QHash<QString, DriverFactory> factories;
    QStringList names;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerProvider(const QString& name, DriverFactory factory) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.add(name, std::move(factory));
}

QStringList providerNames() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.names;
}

std::unique_ptr<Driver> openDriver(const ConnectInfo& info) {
    DriverFactory factory;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        // Copies the factory out, so it outlives the lock; an unknown name gives an empty
        // function.
        factory = r.factories.value(info.provider.toLower());
        if (!factory)
            throw Error::layer(status::kBadConnectionText,
                               QStringLiteral("Provider cannot be found: '%1'. Known providers: %2.")
                                   .arg(info.provider, r.names.join(QStringLiteral(", "))),
                               QStringLiteral("Pubs Suite"));
    }
    // Runs outside the lock: a slow connect holds up no other caller, and a factory may call
    // openDriver() itself without deadlocking on the mutex.
    return factory(info);
}

}  // namespace pubs::sql
