#include "platform/sql/sqlite/sqlite_driver.h"

#include "platform/files/checked_file.h"
#include "platform/sql/call_text.h"
#include "platform/sql/sqlite/sqlite_error.h"
#include "platform/sql/sqlite/sqlite_procedure.h"
#include "platform/sql/sqlite/sqlite_statement.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace pubs::sql {

namespace {

Error openError(const QString& path, const QString& why) {
    return Error({{status::kFail, QStringLiteral("Cannot open the database '%1': %2").arg(path, why),
                   kSqliteSource, {}, SQLITE_CANTOPEN}},
                 Error::Origin::Provider);
}

}  // namespace

SqliteDriver::SqliteDriver(const QString& path, OpenMode mode)
    : idleStatements_(std::make_shared<IdleSqliteStatements>()) {
    if (!QFileInfo(path).absoluteDir().exists())
        throw openError(path, QStringLiteral("its folder does not exist."));
    // SQLite would open a named pipe, a device or a link to nothing as it opens a file.
    const files::CheckedFile file(path);
    if (mode != OpenMode::CreateIfMissing && file.missing())
        throw openError(path, QStringLiteral("the file does not exist."));
    if (!file.missing() && !file.isOpen())
        throw openError(path, file.problem() + u'.');

    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw openError(path, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // Reading the journal mode reads the file header, so a file that is no database fails
        // here, at open, and not at the first statement.
        execute("PRAGMA journal_mode=DELETE");
        execute("PRAGMA foreign_keys=ON");
    } catch (const Error& error) {
        sqlite3_close(db_);
        db_ = nullptr;
        if (error.first().nativeError == SQLITE_NOTADB)
            throw openError(path, QStringLiteral("the file is not a database."));
        throw;
    }
}

SqliteDriver::~SqliteDriver() {
    // Statements are owned by their callers and should be gone; close_v2 defers the close
    // until they are, instead of failing.
    idleStatements_->finalizeAll();
    sqlite3_close_v2(db_);
}

void SqliteDriver::execute(const char* sql) {
    checkSqlite(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

void SqliteDriver::executeScript(const QString& sql) {
    // Execution stops at the first failing statement; those before it stay in effect unless the
    // caller has a transaction to roll back.
    checkSqlite(db_, sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
}

std::unique_ptr<Statement> SqliteDriver::prepare(const QString& sql) {
    // SQLite has no stored procedures: a call escape runs one of the database's catalogue.
    if (const auto call = parseCallText(sql, kSqliteSource))
        return std::make_unique<SqliteProcedure>(db_, dialect_.callInConnectedDatabase(*call), idleStatements_);
    return std::make_unique<SqliteStatement>(db_, sql, idleStatements_);
}

void SqliteDriver::beginTransaction(TransactionKind kind) {
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before any work
    // is done; DEFERRED takes no lock until the first read or write.
    execute(kind == TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void SqliteDriver::commit() {
    execute("COMMIT");
}

void SqliteDriver::rollback() {
    // SQLite ends the transaction itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail.
    if (inTransaction())
        execute("ROLLBACK");
}

bool SqliteDriver::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

QString SqliteDriver::source() const {
    return kSqliteSource;
}

}  // namespace pubs::sql
