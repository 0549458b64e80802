#pragma once

#include "contracts/ado/constants.h"
#include "contracts/ado/error_list.h"
#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <memory>
#include <vector>

namespace pubs::ado::detail {

struct RecordsetState;

inline const QString kConnectionSource = QStringLiteral("ADODB.Connection");

struct ConnectionState {
    std::unique_ptr<sql::Driver> driver;
    ErrorList errors;
    CursorLocationEnum cursorLocation = adUseServer;
    std::vector<std::weak_ptr<RecordsetState>> recordsets;  // closed with the connection

    ~ConnectionState();

    sql::Driver& openDriver();
    void closeRecordsets();

    // Runs one operation that may fail: afterwards the error collection holds the provider's
    // messages of that failure, and nothing when the failure was the object model's own or
    // when the operation succeeded, so no message of an earlier failure is taken for its own.
    template <class Operation>
    decltype(auto) run(Operation&& operation) {
        errors.Clear();
        try {
            return operation();
        } catch (const sql::Error& error) {
            errors.record(error);
            throw;
        }
    }
};

[[noreturn]] void throwObjectClosed(const QString& source);

}  // namespace pubs::ado::detail
