#pragma once

#include "platform/sql/cursor/cursor.h"
#include "platform/sql/driver.h"

#include <memory>

namespace pubs::ado {
class Connection;
class Recordset;
}

namespace pubs::ado::detail {

// The statement text for an Open or Execute source: a table name becomes a select of all its
// columns, a procedure name the engine's call text with `parameters` markers, anything else
// stays as given. With options unspecified, a bare name is taken as a table.
QString sourceStatement(sql::Driver& driver, const QString& source, long options, int parameters,
                        bool hasReturnValue = false);

// Makes `recordset` an open recordset over `connection` reading from `cursor`.
void attachCursor(Recordset& recordset, const Connection& connection,
                  std::unique_ptr<sql::Cursor> cursor);

}  // namespace pubs::ado::detail

namespace pubs::ado {
class Command;
class ParameterList;
}

namespace pubs::ado::detail {

// Prepares a command's text (or procedure call) and binds its parameters in marker order.
std::unique_ptr<sql::Statement> prepareCommand(sql::Driver& driver, const Command& command,
                                               long options);
// Copies output and return values into the command's parameters, once the rows are read.
void readOutputParameters(const sql::Statement& statement, const ParameterList& parameters);

}  // namespace pubs::ado::detail
