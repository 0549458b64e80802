/*
 * Opens remote-data connections and closes them together with the result sets that read through
 * them. A connection's state owns the driver and holds its result sets weakly, so it can close
 * their cursors without keeping them alive. A missing driver marks the connection as closed, and
 * openDriver then fails with the object-closed error.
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
    driver->reconnectIfLost(kConnectionSource);
    return *driver;
}

void ConnectionState::close() {
    // Cursors read through the driver: they go first.
    for (auto& weak : resultsets)
        if (auto resultset = weak.lock())
            resultset->close();
    resultsets.clear();
    driver.reset();
}

sql::Error ConnectionState::failed(const sql::Error& error) const {
    return driver ? driver->failed(error) : error;
}

void ConnectionState::closeStatementResultsets() {
    std::erase_if(resultsets, [](const std::weak_ptr<ResultsetState>& weak) {
        const std::shared_ptr<ResultsetState> resultset = weak.lock();
        if (resultset && resultset->readsFromStatement)
            resultset->close();
        // Expired and already closed entries leave the list here too. A result set that does not
        // read from a statement stays listed with its cursor open.
        return !resultset || !resultset->cursor;
    });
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
    detail::run([&] {
        settings::DataSourceReopen reopen;
        // The state owns the driver and the driver holds this callback, so the callback captures a
        // plain pointer. A shared pointer would form a cycle that keeps the connection alive after
        // its last user is gone.
        state->driver = std::make_unique<contracts::detail::ReconnectingDriver>(
            settings::openDataSource(dsName, &reopen),
            [connection = state.get()] { connection->closeStatementResultsets(); });
        state->driver->setReopen(std::move(reopen));
    });
    return rdoConnection(std::move(state));
}

}  // namespace pubs::rdo
