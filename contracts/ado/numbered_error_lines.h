#pragma once

#include "contracts/ado/connection.h"
#include "platform/sql/error.h"

#include <QString>

namespace pubs::ado {

// The text a window shows for a failure on `connection`: for each message of the connection's
// error collection, in order, its number as a signed decimal, " - ", its description and CR LF.
// When the collection holds none (the failure was the object model's own: a field read on a
// row that has gone, a closed connection), the failure's own messages take their place, so the
// text is never empty.
QString numberedErrorLines(const Connection& connection, const sql::Error& error);

}  // namespace pubs::ado
