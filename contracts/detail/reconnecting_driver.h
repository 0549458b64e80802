#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <functional>
#include <memory>

namespace pubs::contracts::detail {

// The driver of an object model's connection, which may connect anew after the server lost its
// link (a restart, a session ended by an administrator, a network gone for a while). It stays
// for the connection's life, so what holds it (a keyset cursor) reaches the new link through
// it; every call goes to the link it holds now.
//
//   a call fails, the link gone     failed() makes the error the caller gets: with a reopen
//                                   set, its first message tells the user that the next try
//                                   connects anew (and what became of a transaction), the
//                                   engine's own words after it
//   the next call of the object     reconnectIfLost(): opens a new link with the reopen; what
//   model that needs the server     holds statements of the lost one lets go of them first
//                                   (`dropLost`); then the call goes on over the new link
//
// A transaction under way when the link went is never carried over or replayed: the server
// rolled it back, so the first call over the new link is refused without being run, unless
// rollback() came first, which has nothing left to undo. A link lost while a transaction was
// being committed is said to be in doubt, since the commit may have reached the server.
// When reopening fails, the call fails with that failure and the next one tries again.
// Without a reopen the link stays lost and failures pass as the engine gave them.
class ReconnectingDriver final : public sql::Driver {
public:
    // Opens the database again, as the same login; throws what the opening threw.
    using Reopen = std::function<std::unique_ptr<sql::Driver>()>;

    ReconnectingDriver(std::unique_ptr<sql::Driver> link, std::function<void()> dropLost);

    void setReopen(Reopen reopen) { reopen_ = std::move(reopen); }
    // A call found the link gone, and none has opened a new one since.
    bool lost() const { return lost_; }

    // The failure of a call as its caller gets it (see the class comment).
    sql::Error failed(const sql::Error& error);
    // Before a call that needs the server: after a lost link, opens a new one and returns true.
    // Throws the refusal (with `source`) when a transaction went with the lost link.
    bool reconnectIfLost(const QString& source);

    std::unique_ptr<sql::Statement> prepare(const QString& sql) override { return link_->prepare(sql); }
    void executeScript(const QString& sql) override { link_->executeScript(sql); }
    void beginTransaction(sql::TransactionKind kind) override { link_->beginTransaction(kind); }
    void commit() override;
    // After a lost link there is nothing to undo: the server rolled the transaction back.
    void rollback() override;
    bool inTransaction() const override { return link_->inTransaction(); }
    const sql::Dialect& dialect() const override { return link_->dialect(); }
    QString source() const override { return link_->source(); }

private:
    std::unique_ptr<sql::Driver> link_;
    std::function<void()> dropLost_;
    Reopen reopen_;
    bool lost_ = false;
    bool transactionLost_ = false;  // the lost link took a transaction the caller has not ended
    bool lostAtCommit_ = false;     // the last commit failed because the link went
};

}  // namespace pubs::contracts::detail
