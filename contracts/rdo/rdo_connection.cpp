/*
 * Implements the connection object: it opens result sets, creates queries and closes, all over one
 * shared state. Work runs inside detail::run, so a failure is recorded in the engine's errors
 * before it reaches the caller. Operations that need the server get their driver from openDriver,
 * which first replaces a lost link.
 */
#include "contracts/rdo/rdo_connection.h"

#include "contracts/rdo/detail/connection_state.h"
#include "contracts/rdo/detail/resultset_state.h"
#include "contracts/rdo/detail/run.h"
#include "contracts/rdo/rdo_query.h"
#include "contracts/rdo/rdo_resultset.h"
#include "platform/sql/cursor/client_cursor.h"
#include "platform/sql/cursor/forward_only_cursor.h"
#include "platform/sql/cursor/keyset_cursor.h"

#include <QRegularExpression>

namespace pubs::rdo {

namespace {

// A procedure name stands alone; anything else is a statement. The name must be a plain
// one, so it can bring no statement of its own into the call text.
bool isProcedureName(const QString& source) {
    // Anchored at both ends: "dbo.byroyalty" is a name, while "select 1" fails at the space and is
    // run as a statement.
    static const QRegularExpression kName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    return kName.match(source).hasMatch();
}

std::unique_ptr<sql::Cursor> openCursor(sql::Driver& driver, const QString& text,
                                        ResultsetTypeConstants type, LockTypeConstants lockType) {
    // The lock type decides first: with rdConcurValues the cursor is a keyset whatever the result
    // set type.
    switch (lockType) {
    case rdConcurValues:
        return std::make_unique<sql::KeysetCursor>(driver, text, QList<sql::BoundValue>(),
                                                   sql::KeysetCursor::Concurrency::Optimistic);
    case rdConcurReadOnly: {
        auto statement = driver.prepare(text);
        statement->execute();
        // The forward-only cursor takes over the open statement and reads from it as it moves. The
        // client cursor below only borrows the statement, which is destroyed on return, so its
        // rows must not depend on it afterwards.
        if (type == rdOpenForwardOnly)
            return std::make_unique<sql::ForwardOnlyCursor>(std::move(statement));
        return std::make_unique<sql::ClientCursor>(*statement);
    }
    }
    // Reached by a number outside the two handled values, such as 2, since an enum can hold it.
    detail::fail(sql::status::kNotSupported,
                 QStringLiteral("Lock type %1 is not supported; use rdConcurReadOnly or rdConcurValues.")
                     .arg(int(lockType)),
                 detail::kConnectionSource);
}

}  // namespace

rdoResultset rdoConnection::OpenResultset(const QString& source, ResultsetTypeConstants type,
                                          LockTypeConstants lockType, int) {
    return detail::run(state_, [&] {
        // Fetched inside the guarded operation, so a failed reconnect is reported like any other
        // failure.
        sql::Driver& driver = state_->openDriver();
        const QString name = source.trimmed();
        const QString text = isProcedureName(name) ? driver.dialect().procedureCall(name, 0, false) : source;
        auto resultset = std::make_shared<detail::ResultsetState>();
        resultset->cursor = openCursor(driver, text, type, lockType);
        resultset->connection = state_;
        // Marks the one combination that keeps a statement open, so that this result set is closed
        // when a new link replaces the lost one.
        resultset->readsFromStatement = lockType == rdConcurReadOnly && type == rdOpenForwardOnly;
        // The list holds a weak pointer, so it does not keep the result set alive. It is added
        // before the move below empties the local pointer.
        state_->resultsets.push_back(resultset);
        return rdoResultset(std::move(resultset));
    });
}

rdoQuery rdoConnection::CreateQuery(const QString&, const QString& sqlString) {
    return detail::run(state_, [&] {
        // Prepared once here to learn the markers; Execute prepares it again for each run.
        const int parameters = state_->openDriver().prepare(sqlString)->parameterCount();
        // For "{? = call name(?, ?)}" the count is 3, the return value's marker included.
        return rdoQuery(state_, sqlString, parameters);
    });
}

void rdoConnection::Close() {
    detail::run([&] {
        // A null driver marks a closed connection, so closing it again fails with the
        // object-closed error.
        if (!state_->driver)
            detail::throwObjectClosed(detail::kConnectionSource);
        state_->close();
    });
}

}  // namespace pubs::rdo
