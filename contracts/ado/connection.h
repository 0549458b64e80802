#pragma once

#include "contracts/ado/constants.h"
#include "contracts/ado/error_list.h"

#include <QString>

#include <memory>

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
