#pragma once

#include "platform/sql/error.h"

#include <QList>

namespace pubs::ado {

// One provider message of the last failed operation.
class Error {
public:
    explicit Error(sql::ErrorRecord record) : record_(std::move(record)) {}

    qint32 Number() const { return record_.number; }
    QString Description() const { return record_.description; }
    QString Source() const { return record_.source; }
    QString SQLState() const { return record_.sqlState; }
    qint32 NativeError() const { return record_.nativeError; }

private:
    sql::ErrorRecord record_;
};

// A connection's Errors collection: the provider's messages of its last failed operation, in
// the provider's order. Each operation that reaches the provider clears it first. Failures of
// the object model itself (a field read at end of file) are not provider messages and leave it
// empty; their own number and description travel in the thrown sql::Error.
class ErrorList {
public:
    int Count() const { return int(errors_.size()); }
    const Error& Item(int index) const { return errors_.at(index); }
    void Clear() { errors_.clear(); }

    auto begin() const { return errors_.begin(); }
    auto end() const { return errors_.end(); }

    void record(const sql::Error& error);

private:
    QList<Error> errors_;
};

}  // namespace pubs::ado
