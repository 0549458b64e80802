#pragma once

#include "contracts/rdo/rdo_engine.h"
#include "platform/sql/error.h"

namespace pubs::rdo::detail {

// Runs one operation of the object model; when it fails, its messages become the engine's
// rdoErrors before the error travels on.
template <class Operation>
decltype(auto) run(Operation&& operation) {
    try {
        return operation();
    } catch (const sql::Error& error) {
        engine().rdoErrors().record(error);
        throw;
    }
}

[[noreturn]] void fail(qint32 number, const QString& description, const QString& source);
[[noreturn]] void throwObjectClosed(const QString& source);

}  // namespace pubs::rdo::detail
