#pragma once

#include "platform/sql/error.h"

struct sqlite3;

namespace pubs::sql {

inline const QString kSqliteSource = QStringLiteral("SQLite");

// Every SQLite call that can fail goes through here: a result other than the expected ones
// becomes an Error carrying the engine's message and extended code.
[[noreturn]] void throwSqliteError(sqlite3* db, int rc);
inline void checkSqlite(sqlite3* db, int rc) {
    if (rc != 0 /*SQLITE_OK*/)
        throwSqliteError(db, rc);
}

}  // namespace pubs::sql
