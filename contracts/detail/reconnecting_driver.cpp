#include "contracts/detail/reconnecting_driver.h"

#include <utility>

namespace pubs::contracts::detail {

namespace {

enum class LostDuring { Statement, Transaction, Commit };

// The user's words for a lost link that the next call opens anew; the engine's own words follow.
QString reconnectingAdvice(LostDuring during) {
    switch (during) {
    case LostDuring::Statement:
        break;
    case LostDuring::Transaction:
        return QStringLiteral("The connection to the server was lost during a transaction, which the "
                              "server rolls back: nothing of it is written. The next try connects anew.");
    case LostDuring::Commit:
        return QStringLiteral("The connection to the server was lost while a transaction was being "
                              "committed, so whether the server wrote it cannot be told from here: "
                              "look at the data before you try again. The next try connects anew.");
    }
    return QStringLiteral("The connection to the server was lost. The next try connects anew.");
}

}  // namespace

ReconnectingDriver::ReconnectingDriver(std::unique_ptr<sql::Driver> link, std::function<void()> dropLost)
    : link_(std::move(link)), dropLost_(std::move(dropLost)) {}

sql::Error ReconnectingDriver::failed(const sql::Error& error) {
    const bool atCommit = std::exchange(lostAtCommit_, false);
    if (!sql::isConnectionLost(error))
        return error;
    lost_ = true;
    if (!reopen_)
        return error;
    // A failed commit ends the transaction, whatever became of it on the server.
    transactionLost_ = transactionLost_ || (!atCommit && link_->inTransaction());
    const LostDuring during = atCommit           ? LostDuring::Commit
                              : transactionLost_ ? LostDuring::Transaction
                                                 : LostDuring::Statement;
    QList<sql::ErrorRecord> records = error.records();
    records.front().description = reconnectingAdvice(during);
    return sql::Error(std::move(records), error.origin());
}

bool ReconnectingDriver::reconnectIfLost(const QString& source) {
    if (!lost_ || !reopen_)
        return false;
    std::unique_ptr<sql::Driver> link = reopen_();
    const bool refuse = std::exchange(transactionLost_, false);
    // Statements of the lost link go before it does.
    dropLost_();
    link_ = std::move(link);
    lost_ = false;
    // The work of a transaction the server rolled back is never done outside it: the call
    // that would go on with it is not run.
    if (refuse)
        throw sql::Error::layer(sql::status::kFail,
                                QStringLiteral("The transaction under way when the connection to the "
                                               "server was lost was rolled back by the server, so "
                                               "nothing of it was written. The connection is open "
                                               "again; begin the transaction anew."),
                                source);
    return true;
}

void ReconnectingDriver::commit() {
    try {
        link_->commit();
    } catch (const sql::Error& error) {
        lostAtCommit_ = sql::isConnectionLost(error);
        throw;
    }
}

void ReconnectingDriver::rollback() {
    if (lost_ && reopen_) {
        transactionLost_ = false;
        return;
    }
    link_->rollback();
}

}  // namespace pubs::contracts::detail
