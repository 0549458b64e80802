/*
 * Opens connections for the object model and tears them down. A caller goes from the single engine
 * to its environment 0 and on to OpenConnection, which puts a driver into a fresh shared state.
 * Code holding that state reaches the driver through openDriver, which fails once close has
 * dropped it.
 */
#include "contracts/rdo/rdo_engine.h"

#include "contracts/data_source.h"
#include "contracts/rdo/detail/connection_state.h"
#include "contracts/rdo/detail/resultset_state.h"
#include "contracts/rdo/detail/run.h"
#include "contracts/rdo/rdo_connection.h"

namespace pubs::rdo {

namespace detail {

void fail(qint32 number, const QString& description, const QString& source) {
    throw sql::Error::layer(number, description, source);
}

void throwObjectClosed(const QString& source) {
    fail(sql::status::kObjectClosed, QStringLiteral("The object is closed."), source);
}

sql::Driver& ConnectionState::openDriver() {
    if (!driver)
        throwObjectClosed(kConnectionSource);
    return *driver;
}

// The list holds weak references, so a result set whose last copy is gone fails to lock and is
// skipped. A second call finds no entries and no driver and changes nothing.
void ConnectionState::close() {
    // Cursors read through the driver: they go first.
    for (auto& weak : resultsets)
        if (auto resultset = weak.lock())
            resultset->close();
    resultsets.clear();
    driver.reset();
}

}  // namespace detail

rdoEngine& engine() {
    static rdoEngine instance;
    return instance;
}

rdoEnvironment rdoEngine::rdoEnvironments(int index) {
    return detail::run([&] {
        if (index != 0)
            detail::fail(sql::status::kItemNotFound,
                         QStringLiteral("There is no environment %1; the default environment is 0.").arg(index),
                         QStringLiteral("rdoEngine"));
        return rdoEnvironment();
    });
}

rdoConnection rdoEnvironment::OpenConnection(const QString& dsName) {
    auto state = std::make_shared<detail::ConnectionState>();
    detail::run([&] { state->driver = settings::openDataSource(dsName); });
    return rdoConnection(std::move(state));
}

}  // namespace pubs::rdo
