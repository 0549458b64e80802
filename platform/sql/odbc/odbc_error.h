#pragma once

#include "platform/sql/error.h"

#include <sql.h>

#include <functional>

namespace pubs::sql {

// The status code the object models report for one ODBC diagnostic record. psqlODBC reports
// every failed connection as 08001, so a refused login is also recognised by its message.
qint32 odbcStatus(const QString& sqlState, const QString& message);

// The column of a value too long for its limit (the number of characters the server's message
// gives), when the caller can tell it: the server names none. Empty when it cannot tell.
using TooLongColumn = std::function<QString(int maxLength)>;

// Every diagnostic record of `handle`, in the order the driver gave them.
QList<ErrorRecord> odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& source,
                                   const TooLongColumn& tooLongColumn = {});

// Whether a record says that the connection to the server is gone: an SQLSTATE of class 08
// after the connect, or one of PostgreSQL's for a session the server ended (57P01 to 57P03).
// The driver puts connectionLostRecord() before such records.
bool connectionLost(const ErrorRecord& record);

[[noreturn]] void throwOdbcError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                                 const QString& source, const TooLongColumn& tooLongColumn = {});

// Every ODBC call goes through here. SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA come
// back to the caller (which decides what no data means); anything else throws an Error
// carrying every diagnostic record of the handle.
inline SQLRETURN checkOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                           const QString& source, const TooLongColumn& tooLongColumn = {}) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA)
        throwOdbcError(rc, handleType, handle, source, tooLongColumn);
    return rc;
}

}  // namespace pubs::sql
