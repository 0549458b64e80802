#pragma once

#include "contracts/ado/constants.h"
#include "platform/sql/cursor/cursor.h"
#include "platform/sql/cursor/keyset_cursor.h"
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

// A command's statement text (or procedure call) and its parameter values in marker order.
struct CommandSource {
    QString text;
    QList<sql::BoundValue> parameters;
    QList<sql::ParamDirection> directions;
};
CommandSource commandSource(sql::Driver& driver, const Command& command, long options);

// Prepares a command's statement and binds its parameters.
std::unique_ptr<sql::Statement> prepareCommand(sql::Driver& driver, const CommandSource& source);

// The cursor that a recordset of this cursor location, type and lock reads through: the
// statement streamed for forward-only lists, all rows read for client and static cursors,
// the keyset cursor for every lock that writes.
std::unique_ptr<sql::Cursor> openCursor(sql::Driver& driver, const CommandSource& source,
                                        CursorLocationEnum location, CursorTypeEnum cursorType,
                                        LockTypeEnum lockType);
// Copies output and return values into the command's parameters. Rows not yet read are read
// and dropped first: the values come at the end of the rows.
void readOutputParameters(sql::Statement& statement, const ParameterList& parameters);

}  // namespace pubs::ado::detail
