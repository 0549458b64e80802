#pragma once

#include "platform/sql/error.h"

#include <sql.h>

namespace pubs::sql {

// The status code the object models report for one ODBC diagnostic record. psqlODBC reports
// every failed connection as 08001, so a refused login is also recognised by its message.
qint32 odbcStatus(const QString& sqlState, const QString& message);

// Every diagnostic record of `handle`, in the order the driver gave them.
QList<ErrorRecord> odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString& source);

// Whether a record says that the connection to the server is gone: an SQLSTATE of class 08
// after the connect, or one of PostgreSQL's for a session the server ended (57P01 to 57P03).
bool connectionLost(const ErrorRecord& record);
// What the driver puts before such records: what the user can do about it.
ErrorRecord connectionLostRecord(const QString& source);

[[noreturn]] void throwOdbcError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                                 const QString& source);

// Every ODBC call goes through here. SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA come
// back to the caller (which decides what no data means); anything else throws an Error
// carrying every diagnostic record of the handle.
inline SQLRETURN checkOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                           const QString& source) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA)
        throwOdbcError(rc, handleType, handle, source);
    return rc;
}

}  // namespace pubs::sql
