#pragma once

#include "contracts/ado/constants.h"
#include "contracts/ado/error_list.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::sql {
class Driver;
}

namespace pubs::ado {

class Recordset;
namespace detail {
struct ConnectionState;
}

// A connection object. Copies share one object, as object references do: the connection is
// released when its last copy goes, and closing it closes the recordsets opened over it.
//
//   Connection cn;
//   cn.Open(configuredConnectionText());
//   Recordset rs = cn.Execute(QStringLiteral("select distinct royaltyper from titleauthor"));
//
// A failing call throws sql::Error; the provider's messages are then in Errors().
class Connection {
public:
    Connection();
    // The object a recordset or command refers to.
    explicit Connection(std::shared_ptr<detail::ConnectionState> state) : state_(std::move(state)) {}

    // `connectionString` is a connection text (Provider=...;User ID=...;Password=...;
    // Location=...;Database=...). Non-empty `userId` and `password` take the place of the
    // text's own.
    void Open(const QString& connectionString, const QString& userId = {},
              const QString& password = {}, long options = adConnectUnspecified);
    void Close();

    // The suite's own extension, for a program that holds its connection open for long: opens
    // the same database again after the server lost the link (settings'
    // openConfiguredConnection sets one up). With it set, the call that finds the link gone
    // fails as before, but tells the user that the next try connects anew; the next call that
    // needs the server first runs it and then goes on over the new link. Recordsets over the
    // lost link are closed. A transaction under way is not carried over: the server rolled it
    // back, and the first call over the new link fails, saying so, without being run (but for
    // RollbackTrans, which has nothing left to undo and connects nothing). When the reopen
    // fails, the call fails with its error and the next one tries again. See
    // contracts/detail/reconnecting_driver.h.
    using Reopen = std::function<std::unique_ptr<sql::Driver>()>;
    void SetReopen(Reopen reopen);
    ObjectStateEnum State() const;

    // Runs a statement, a table name (adCmdTable) or a procedure (adCmdStoredProc). Rows come
    // back as a forward-only, read-only recordset, closed when the command returns none.
    Recordset Execute(const QString& commandText, long* recordsAffected = nullptr,
                      long options = adCmdUnspecified);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    const ErrorList& Errors() const;

    CursorLocationEnum CursorLocation() const;
    void SetCursorLocation(CursorLocationEnum location);

    bool operator==(const Connection& other) const { return state_ == other.state_; }
    const std::shared_ptr<detail::ConnectionState>& state() const { return state_; }

private:
    std::shared_ptr<detail::ConnectionState> state_;
};

}  // namespace pubs::ado
