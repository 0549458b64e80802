/*
 * Opens, uses and closes a database connection whose state sits in one shared ConnectionState. A
 * null driver there marks the connection closed; Open fills it and Close resets it. Open, Execute
 * and the transaction calls go through run(), which clears the error collection and records a
 * failure by way of failed(). Apart from rollback, work on an open connection gets its driver from
 * openDriver(), so a lost link is renewed first. Recordsets are listed as weak pointers and closed
 * before the driver goes, because their cursors read through it.
 */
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

// The destructor body runs before the members are destroyed, so the cursors go while the driver
// still exists.
ConnectionState::~ConnectionState() {
    closeRecordsets();
}

sql::Driver& ConnectionState::openDriver() {
    if (!driver)
        throwObjectClosed(kConnectionSource);
    driver->reconnectIfLost(kConnectionSource);
    return *driver;
}

// Without a driver, as when Open fails, the error is recorded as it came. The returned copy is
// what run() throws to the caller.
sql::Error ConnectionState::failed(const sql::Error& error) {
    sql::Error told = driver ? driver->failed(error) : error;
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
        // The driver is assigned after sql::openDriver returns, so a failed attempt leaves the
        // connection closed and Open can be tried again. The callback holds a plain pointer
        // because the state owns the driver; a shared one would keep the state alive through its
        // own member.
        sql::ConnectInfo info = connection_text::toConnectInfo(connectionString);
        if (!userId.isEmpty())
            info.user = userId;
        if (!password.isEmpty())
            info.password = password;
        // Its recordsets' statements belong to the link, which goes after them.
        state_->driver = std::make_unique<contracts::detail::ReconnectingDriver>(
            sql::openDriver(info), [state = state_.get()] { state->closeRecordsets(); });
        state_->driver->setReopen(state_->reopen);
    });
}

// Works before or after Open: the function is kept in the state, not just in the driver, so it
// also applies when the connection is closed and opened again.
void Connection::SetReopen(Reopen reopen) {
    state_->reopen = std::move(reopen);
    if (state_->driver)
        state_->driver->setReopen(state_->reopen);
}

void Connection::Close() {
    if (!state_->driver)
        detail::throwObjectClosed(detail::kConnectionSource);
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
        // The count is read now because the statement may be moved into the cursor below.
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
        // openDriver() is avoided here because it would renew a lost link first.
        if (!state_->driver)
            detail::throwObjectClosed(detail::kConnectionSource);
        // After a lost link this connects nothing: the server rolled the transaction back.
        state_->driver->rollback();
    });
}

const ErrorList& Connection::Errors() const {
    return state_->errors;
}

CursorLocationEnum Connection::CursorLocation() const {
    return state_->cursorLocation;
}

// Read when a recordset opens, so those already open keep their cursor.
void Connection::SetCursorLocation(CursorLocationEnum location) {
    state_->cursorLocation = location;
}

}  // namespace pubs::ado
