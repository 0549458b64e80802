#pragma once

#include "contracts/ado/connection.h"
#include "platform/sql/error.h"

#include <QString>

namespace pubs::ado {

// The messages of a failure as a window shows them, one per line: the provider's messages from
// the connection's Errors collection, or the failure's own when the provider gave none (a row
// someone else changed, settings that cannot be used), so a message box never comes up empty.
QString errorLines(const Connection& connection, const sql::Error& error);

}  // namespace pubs::ado
