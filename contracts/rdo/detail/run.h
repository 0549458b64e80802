#pragma once

#include "contracts/rdo/detail/connection_state.h"
#include "contracts/rdo/rdo_engine.h"
#include "platform/sql/error.h"

#include <memory>

namespace pubs::rdo::detail {

// Runs one operation of the object model; when it fails, its messages become the engine's
// rdoErrors before the error travels on, as `connection` tells a lost link (none for the
// operations of the engine and the environment).
template <class Operation>
decltype(auto) run(const std::weak_ptr<ConnectionState>& connection, Operation&& operation) {
    try {
        return operation();
    } catch (const sql::Error& error) {
        const std::shared_ptr<ConnectionState> over = connection.lock();
        const sql::Error told = over ? over->failed(error) : error;
        engine().rdoErrors().record(told);
        throw told;
    }
}

template <class Operation>
decltype(auto) run(Operation&& operation) {
    return run(std::weak_ptr<ConnectionState>(), std::forward<Operation>(operation));
}

[[noreturn]] void fail(qint32 number, const QString& description, const QString& source);
[[noreturn]] void throwObjectClosed(const QString& source);

}  // namespace pubs::rdo::detail
