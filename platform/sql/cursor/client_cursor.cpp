#include "platform/sql/cursor/client_cursor.h"

namespace pubs::sql {

ClientCursor::ClientCursor(Statement& statement) {
    const int count = statement.columnCount();
    for (int c = 0; c < count; ++c)
        columns_.append(statement.columnName(c));
    while (statement.fetch()) {
        QList<Value> row;
        row.reserve(count);
        for (int c = 0; c < count; ++c)
            row.append(statement.value(c));
        rows_.append(std::move(row));
    }
}

void ClientCursor::moveNext() {
    if (atEnd())
        throwNoCurrentRecord();
    ++current_;
}

void ClientCursor::movePrevious() {
    if (atStart())
        throwNoCurrentRecord();
    --current_;
}

// The rows were read at open and are not read again: a move by 0 only checks there is a row.
void ClientCursor::refreshCurrent() {
    if (atStart() || atEnd())
        throwNoCurrentRecord();
}

Value ClientCursor::value(int column) const {
    if (atStart() || atEnd())
        throwNoCurrentRecord();
    return rows_[current_].value(column);
}

}  // namespace pubs::sql
