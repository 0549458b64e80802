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

// The engine's message, with what the user can do about it and the file it is about: a user
// may have several databases, and the message is all they see.
QString describe(sqlite3* db, int rc) {
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    // " /path/pubs.db" when the file is known: "the database /path/pubs.db".
    const QString named = file && *file ? u' ' + QString::fromUtf8(file) : QString();
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message += QStringLiteral(" (another program holds the database%1; try again when it is done)").arg(named);
        break;
    case SQLITE_READONLY:
        message += QStringLiteral(" (the database file%1 or its folder is read-only)").arg(named);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        if (!named.isEmpty())
            message += QStringLiteral(" (the database file%1 is damaged)").arg(named);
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
