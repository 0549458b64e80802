#include "platform/sql/provider.h"

#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"

#include <QHash>
#include <QMutex>

namespace pubs::sql {

namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, DriverFactory> factories;  // keyed by lower-case provider name
    QStringList names;
};

Registry& registry() {
    static Registry instance;
    static const bool builtIns = [] {
        instance.factories.insert(QStringLiteral("sqlite"), [](const ConnectInfo& info) {
            return embedded::open(info.location.isEmpty() ? embedded::defaultDatabasePath()
                                                          : info.location);
        });
        instance.names.append(QStringLiteral("SQLite"));
        instance.factories.insert(QStringLiteral("postgresql"), openPostgres);
        instance.names.append(QStringLiteral("PostgreSQL"));
        instance.factories.insert(QStringLiteral("sqloledb.1"), openSqlServer);
        instance.names.append(QStringLiteral("SQLOLEDB.1"));
        return true;
    }();
    Q_UNUSED(builtIns);
    return instance;
}

}  // namespace

void registerProvider(const QString& name, DriverFactory factory) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (!r.factories.contains(name.toLower()))
        r.names.append(name);
    r.factories.insert(name.toLower(), std::move(factory));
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
        factory = r.factories.value(info.provider.toLower());
        if (!factory)
            throw Error::layer(status::kBadConnectionText,
                               QStringLiteral("Provider cannot be found: '%1'. Known providers: %2.")
                                   .arg(info.provider, r.names.join(QStringLiteral(", "))),
                               QStringLiteral("Pubs Suite"));
    }
    return factory(info);
}

}  // namespace pubs::sql
