#include "contracts/ado/connection.h"

#include "contracts/ado/detail/connection_state.h"
#include "contracts/ado/detail/recordset_state.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/detail/source.h"
#include "contracts/connection_text.h"
#include "platform/sql/cursor/forward_only_cursor.h"
#include "platform/sql/provider.h"

namespace pubs::ado {

namespace detail {

ConnectionState::~ConnectionState() {
    closeRecordsets();
}

namespace {

// The user's words for a lost link that the next call opens anew; the engine's own words follow.
QString reconnectingAdvice(bool inTransaction) {
    return inTransaction
               ? QStringLiteral("The connection to the server was lost during a transaction, which the "
                                "server rolls back: nothing of it is written. The next try connects anew.")
               : QStringLiteral("The connection to the server was lost. The next try connects anew.");
}

}  // namespace

sql::Driver& ConnectionState::openDriver() {
    if (!driver)
        throwObjectClosed(kConnectionSource);
    // The work of a transaction the server rolled back is never done outside it: the call
    // that would go on with it is not run.
    if (lost && reconnect())
        throw sql::Error::layer(sql::status::kFail,
                                QStringLiteral("The transaction under way when the connection to the "
                                               "server was lost was rolled back by the server, so "
                                               "nothing of it was written. The connection is open "
                                               "again; begin the transaction anew."),
                                kConnectionSource);
    return *driver;
}

bool ConnectionState::reconnect() {
    const bool inTransaction = driver->inTransaction();
    std::unique_ptr<sql::Driver> lostDriver = std::move(driver);
    try {
        Connection connection(shared_from_this());
        reopen(connection);
    } catch (...) {
        driver = std::move(lostDriver);
        throw;
    }
    lost = false;
    // Their statements belong to the lost link, which goes after them.
    closeRecordsets();
    return inTransaction;
}

sql::Error ConnectionState::failed(const sql::Error& error) {
    if (!reopen || !driver || !sql::isConnectionLost(error)) {
        errors.record(error);
        return error;
    }
    lost = true;
    QList<sql::ErrorRecord> records = error.records();
    records.front().description = reconnectingAdvice(driver->inTransaction());
    sql::Error told(std::move(records), error.origin());
    errors.record(told);
    return told;
}

void ConnectionState::closeRecordsets() {
    for (auto& weak : recordsets) {
        if (auto recordset = weak.lock()) {
            try {
                recordset->close();
            } catch (const sql::Error&) {
                // The connection goes either way; a procedure that could not finish leaves
                // its command's output values unavailable.
            }
        }
    }
    recordsets.clear();
}

void throwObjectClosed(const QString& source) {
    throw sql::Error::layer(sql::status::kObjectClosed,
                            QStringLiteral("Operation is not allowed when the object is closed."),
                            source);
}

}  // namespace detail

Connection::Connection() : state_(std::make_shared<detail::ConnectionState>()) {}

void Connection::Open(const QString& connectionString, const QString& userId,
                      const QString& password, long) {
    state_->run([&] {
        if (state_->driver)
            throw sql::Error::layer(sql::status::kBadArgument,
                                    QStringLiteral("Operation is not allowed when the object is open."),
                                    detail::kConnectionSource);
        sql::ConnectInfo info = connection_text::toConnectInfo(connectionString);
        if (!userId.isEmpty())
            info.user = userId;
        if (!password.isEmpty())
            info.password = password;
        state_->driver = sql::openDriver(info);
    });
}

void Connection::SetReopen(Reopen reopen) {
    state_->reopen = std::move(reopen);
}

void Connection::Close() {
    if (!state_->driver)
        detail::throwObjectClosed(detail::kConnectionSource);
    state_->lost = false;
    state_->closeRecordsets();
    // Closing with a transaction pending ends it, as the provider does: nothing half-done
    // stays behind.
    try {
        state_->driver->rollback();
    } catch (const sql::Error&) {
        // the connection is going away; a failed rollback leaves the server to end it
    }
    state_->driver.reset();
}

ObjectStateEnum Connection::State() const {
    return state_->driver ? adStateOpen : adStateClosed;
}

Recordset Connection::Execute(const QString& commandText, long* recordsAffected, long options) {
    Recordset result;
    state_->run([&] {
        sql::Driver& driver = state_->openDriver();
        auto statement = driver.prepare(detail::sourceStatement(driver, commandText, options, 0));
        statement->execute();
        if (recordsAffected)
            *recordsAffected = long(statement->rowsAffected());
        if (statement->columnCount() > 0)
            detail::attachCursor(result, *this,
                                 std::make_unique<sql::ForwardOnlyCursor>(std::move(statement)));
    });
    return result;
}

void Connection::BeginTrans() {
    state_->run([&] { state_->openDriver().beginTransaction(sql::TransactionKind::Write); });
}

void Connection::CommitTrans() {
    state_->run([&] { state_->openDriver().commit(); });
}

void Connection::RollbackTrans() {
    state_->run([&] {
        // The server rolled back what the lost link was doing; the new link has nothing to undo.
        if (state_->driver && state_->lost)
            state_->reconnect();
        else
            state_->openDriver().rollback();
    });
}

const ErrorList& Connection::Errors() const {
    return state_->errors;
}

CursorLocationEnum Connection::CursorLocation() const {
    return state_->cursorLocation;
}

void Connection::SetCursorLocation(CursorLocationEnum location) {
    state_->cursorLocation = location;
}

}  // namespace pubs::ado
