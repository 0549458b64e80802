#pragma once

#include "contracts/ado/connection.h"
#include "platform/sql/error.h"

#include <QString>

namespace pubs::procedure_clients {

// What the stored-procedure clients show for a failure: one line "number - description" for
// each provider message in the connection's error collection, or for each of the failure's
// own messages when the provider gave none (the object model's own refusals).
QString errorText(const ado::Connection& connection, const sql::Error& error);

}  // namespace pubs::procedure_clients
