#include "platform/sql/sqlite/sqlite_error.h"

#include <sqlite3.h>

namespace pubs::sql {

namespace {

qint32 statusFor(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return status::kIntegrityViolation;
    case SQLITE_TOOBIG:
        return status::kTooLong;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
        return status::kFail;
    default:
        return status::kErrorsInCommand;
    }
}

QString describe(sqlite3* db, int rc) {
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message += QStringLiteral(" (another program holds the database; try again when it is done)");
        break;
    case SQLITE_READONLY:
        message += QStringLiteral(" (the database file or its folder is read-only)");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        if (const char* file = db ? sqlite3_db_filename(db, "main") : nullptr; file && *file)
            message += QStringLiteral(" (the database file %1 is damaged)").arg(QString::fromUtf8(file));
        break;
    default:
        break;
    }
    return message;
}

}  // namespace

void throwSqliteError(sqlite3* db, int rc) {
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    throw Error({{statusFor(rc), describe(db, rc), kSqliteSource, {}, extended}},
                Error::Origin::Provider);
}

}  // namespace pubs::sql
