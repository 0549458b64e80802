#pragma once

#include "platform/sql/cursor/cursor.h"
#include "platform/sql/driver.h"

#include <QList>

namespace pubs::sql {

// Reads every row at open and keeps them: the rows stay readable without the engine's
// statement, as a client-side (static) cursor does.
class ClientCursor final : public Cursor {
public:
    // `statement` has been executed; all its rows are read here.
    explicit ClientCursor(Statement& statement);

    const QStringList& columnNames() const override { return columns_; }
    bool atEnd() const override { return current_ >= rows_.size() || rows_.isEmpty(); }
    void moveNext() override;
    Value value(int column) const override;

    bool atStart() const override { return current_ < 0 || rows_.isEmpty(); }
    void moveFirst() override { current_ = rows_.isEmpty() ? -1 : 0; }
    void moveLast() override { current_ = qsizetype(rows_.size()) - 1; }
    void movePrevious() override;
    void refreshCurrent() override;

private:
    QStringList columns_;
    QList<QList<Value>> rows_;
    qsizetype current_ = 0;  // -1 before the first row, rows_.size() after the last
};

}  // namespace pubs::sql
