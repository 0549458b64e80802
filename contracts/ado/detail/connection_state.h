#pragma once

#include "contracts/ado/constants.h"
#include "contracts/ado/error_list.h"
#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <functional>
#include <memory>
#include <vector>

namespace pubs::ado {
class Connection;
}

namespace pubs::ado::detail {

struct RecordsetState;

inline const QString kConnectionSource = QStringLiteral("ADODB.Connection");

struct ConnectionState : std::enable_shared_from_this<ConnectionState> {
    std::unique_ptr<sql::Driver> driver;
    ErrorList errors;
    CursorLocationEnum cursorLocation = adUseServer;
    std::vector<std::weak_ptr<RecordsetState>> recordsets;  // closed with the connection
    std::function<void(Connection&)> reopen;  // see Connection::SetReopen
    bool lost = false;  // a call found the link gone; the next one that needs it opens anew

    ~ConnectionState();

    // The driver of the open connection; after a lost link, the one reopen() opened in its
    // place (which throws when a transaction was lost with the old one).
    sql::Driver& openDriver();
    void closeRecordsets();
    // Opens the connection anew in place of one whose link was lost, closing the recordsets
    // over the old link. Returns whether a transaction was under way on it. When the opening
    // fails, everything stays as it was, lost, and the failure is thrown.
    bool reconnect();
    // The failure as the caller gets it, recorded in the error collection: a lost link is
    // noted, and with reopen set the user is told that the next try connects anew.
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
