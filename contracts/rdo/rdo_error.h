#pragma once

#include "platform/sql/error.h"

#include <QList>

namespace pubs::rdo {

// One message of the last failure.
class rdoError {
public:
    explicit rdoError(sql::ErrorRecord record) : record_(std::move(record)) {}

    qint32 Number() const { return record_.number; }
    QString Description() const { return record_.description; }

private:
    sql::ErrorRecord record_;
};

// The engine's rdoErrors collection: every message of the last failed operation, in the order
// they came; the next failure replaces them. A failure of the object model itself (no current
// row, a row changed by someone else) is one message of its own, so a report built from the
// collection is never empty after a failure.
class rdoErrorList {
public:
    int Count() const { return int(errors_.size()); }
    const rdoError& Item(int index) const { return errors_.at(index); }
    void Clear() { errors_.clear(); }

    auto begin() const { return errors_.begin(); }
    auto end() const { return errors_.end(); }

    void record(const sql::Error& error);

private:
    QList<rdoError> errors_;
};

}  // namespace pubs::rdo
