#pragma once

#include "contracts/ado/constants.h"
#include "contracts/ado/error_list.h"
#include "contracts/detail/reconnecting_driver.h"
#include "platform/sql/error.h"

#include <functional>
#include <memory>
#include <vector>

namespace pubs::ado::detail {

struct RecordsetState;

inline const QString kConnectionSource = QStringLiteral("ADODB.Connection");

struct ConnectionState {
    // The open connection's, which connects anew after a lost link once a reopen is set.
    std::unique_ptr<contracts::detail::ReconnectingDriver> driver;
    ErrorList errors;
    CursorLocationEnum cursorLocation = adUseServer;
    std::vector<std::weak_ptr<RecordsetState>> recordsets;  // closed with the connection
    contracts::detail::ReconnectingDriver::Reopen reopen;  // see Connection::SetReopen

    ~ConnectionState();

    // The driver of the open connection, connected anew first after a lost link (which throws
    // when a transaction was lost with it).
    sql::Driver& openDriver();
    // Every recordset over the connection, as it closes or its link goes.
    void closeRecordsets();
    // The failure as the caller gets it (ReconnectingDriver::failed), recorded in the error
    // collection.
    sql::Error failed(const sql::Error& error);

    // Runs one operation that may fail: afterwards the error collection holds the provider's
    // messages of that failure, and nothing when the failure was the object model's own or
    // when the operation succeeded, so no message of an earlier failure is taken for its own.
    template <class Operation>
    decltype(auto) run(Operation&& operation) {
        errors.Clear();
        try {
            return operation();
        } catch (const sql::Error& error) {
            throw failed(error);
        }
    }
};

[[noreturn]] void throwObjectClosed(const QString& source);

}  // namespace pubs::ado::detail
