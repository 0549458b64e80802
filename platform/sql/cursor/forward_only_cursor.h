#pragma once

#include "platform/sql/cursor/cursor.h"
#include "platform/sql/driver.h"

#include <memory>

namespace pubs::sql {

// Streams the rows of an executed statement straight from the engine: nothing is copied, so
// a list of a million rows costs no more memory here than one row.
class ForwardOnlyCursor final : public Cursor {
public:
    // `statement` has been executed; its first row is fetched here.
    explicit ForwardOnlyCursor(std::unique_ptr<Statement> statement);

    const QStringList& columnNames() const override { return columns_; }
    bool atEnd() const override { return atEnd_; }
    void moveNext() override;
    Value value(int column) const override;
    bool textBytes(std::span<const int> columns, std::string_view* bytes) const override;

private:
    std::unique_ptr<Statement> statement_;
    QStringList columns_;
    bool atEnd_ = false;
};

}  // namespace pubs::sql
