#pragma once

#include "contracts/rdo/constants.h"
#include "platform/sql/cursor/cursor.h"

#include <functional>
#include <memory>

namespace pubs::rdo::detail {

struct ConnectionState;

inline const QString kResultsetSource = QStringLiteral("rdoResultset");

struct ResultsetState {
    std::unique_ptr<sql::Cursor> cursor;
    std::weak_ptr<ConnectionState> connection;
    // Its rows come from an open statement, which goes with the link it was run on.
    bool readsFromStatement = false;
    EditModeConstants editMode = rdEditNone;
    std::function<void()> rowCurrencyChange;
    std::function<void()> beforeUpdate;

    sql::Cursor& openCursor() const;
    int columnIndex(const QString& name) const;
    // Before an operation that may reach the server: after a lost link the connection connects
    // anew (which closes this result set when it reads from a statement).
    void reconnectIfLost() const;
    void close() { cursor.reset(); editMode = rdEditNone; }
};

}  // namespace pubs::rdo::detail
