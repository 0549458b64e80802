#pragma once

#include <QString>

#include <sql.h>

#include <memory>
#include <vector>

namespace pubs::sql {

// Owns one ODBC handle and frees it when it goes.
class OdbcHandle {
public:
    // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment);
    // throws Error when the driver manager refuses.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A prepared statement handle that its statement object no longer needs, kept for the next
// statement of the same text.
struct IdleOdbcStatement {
    QString sql;
    std::unique_ptr<OdbcHandle> handle;
    SQLSMALLINT parameters = 0;
};

// One connection: its environment and connection handles. The driver and each of its
// statements share it, so a statement that outlives its driver still frees its handle into
// a live connection instead of a freed one.
struct OdbcConnection {
    // Statements prepared again and again (the object models prepare each command afresh)
    // keep their prepared handle here between uses: allocating and preparing one costs a
    // driver about as much as running it.
    static constexpr std::size_t kIdleStatements = 16;

    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    OdbcHandle environment;
    OdbcHandle connection;
    bool connected = false;
    std::vector<IdleOdbcStatement> idleStatements;  // freed before the connection
    // The driver hands texts bound as SQL_C_CHAR over as UTF-8 (see OdbcDriver).
    bool textsAsUtf8 = false;
    // The driver reads any column of any row of a fetched block with SQLGetData, in any order.
    bool getDataOnAnyRow = false;
    // The driver counts the rows changed by each set of an array of parameters.
    bool rowCountsPerSet = false;
    // The server plans each statement of an array of parameters that it is sent written out,
    // as psqlODBC sends them (PostgreSQL), unless it runs one prepared on the server; and
    // whether the connection's statement for arrays is prepared there now.
    bool preparesArrays = false;
    bool arrayStatementPrepared = false;
};

using SharedOdbcConnection = std::shared_ptr<OdbcConnection>;

}  // namespace pubs::sql
