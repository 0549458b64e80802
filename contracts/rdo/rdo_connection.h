#pragma once

#include "contracts/rdo/constants.h"

#include <QString>

#include <memory>

namespace pubs::rdo {

class rdoQuery;
class rdoResultset;
namespace detail {
struct ConnectionState;
}

// A connection of the remote-data model. Copies share one object: it is released when its
// last copy goes, and closing it closes the result sets opened over it.
class rdoConnection {
public:
    explicit rdoConnection(std::shared_ptr<detail::ConnectionState> state) : state_(std::move(state)) {}

    // `source` is an SQL statement, or the name of a stored procedure, which is called with no
    // arguments. rdConcurValues gives a keyset over one table that writes by primary key and
    // refuses to overwrite a row someone else changed; rdConcurReadOnly gives rows to read,
    // moving forward only with rdOpenForwardOnly. rdExecDirect is accepted: every statement
    // runs directly here.
    rdoResultset OpenResultset(const QString& source, ResultsetTypeConstants type = rdOpenForwardOnly,
                               LockTypeConstants lockType = rdConcurReadOnly, int options = rdOptionNone);

    // A query over an SQL text or an ODBC call text ("{? = call name(?, ?)}"), with one
    // parameter for each `?` marker in marker order. `name` is accepted and not kept: the
    // queries the programs create are all unnamed.
    rdoQuery CreateQuery(const QString& name, const QString& sqlString);

    void Close();

private:
    std::shared_ptr<detail::ConnectionState> state_;
};

}  // namespace pubs::rdo
