/*
 * Passes the rows of one executed statement through one at a time: the constructor and moveNext()
 * fetch, and reads go to the statement's current row until a fetch finds none.
 */
#include "platform/sql/cursor/forward_only_cursor.h"

namespace pubs::sql {

ForwardOnlyCursor::ForwardOnlyCursor(std::unique_ptr<Statement> statement)
    : statement_(std::move(statement)) {
    const int count = statement_->columnCount();
    columns_.reserve(count);
    for (int c = 0; c < count; ++c)
        columns_.append(statement_->columnName(c));
    atEnd_ = !statement_->fetch();
}

void ForwardOnlyCursor::moveNext() {
    if (atEnd_)
        throwNoCurrentRecord();
    atEnd_ = !statement_->fetch();
}

Value ForwardOnlyCursor::value(int column) const {
    if (atEnd_)
        throwNoCurrentRecord();
    // Reads the row fetched last; moveNext() replaces it, so read what is needed first.
    return statement_->value(column);
}

bool ForwardOnlyCursor::textBytes(std::span<const int> columns, std::string_view* bytes) const {
    if (atEnd_)
        throwNoCurrentRecord();
    return statement_->textBytes(columns, bytes);
}

}  // namespace pubs::sql
