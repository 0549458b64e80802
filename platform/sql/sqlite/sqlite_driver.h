#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/sqlite/sqlite_dialect.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace pubs::sql {

class IdleSqliteStatements;

// A connection to one SQLite file: rollback journal (not WAL, which older SQLite can corrupt
// when two processes write at once), foreign keys on, a busy timeout so that a second program
// waits for a lock instead of failing at once.
class SqliteDriver final : public Driver {
public:
    // ReadOnly opens an existing file that will only be read, as when it or its folder cannot
    // be written.
    enum class OpenMode { ExistingFile, CreateIfMissing, ReadOnly };
    static constexpr int kBusyTimeoutMs = 5000;

    SqliteDriver(const QString& path, OpenMode mode);
    ~SqliteDriver() override;
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    std::unique_ptr<Statement> prepare(const QString& sql) override;
    void beginTransaction(TransactionKind kind) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    const Dialect& dialect() const override { return dialect_; }
    QString source() const override;

    void executeScript(const QString& sql) override;
    sqlite3* handle() const { return db_; }

private:
    void execute(const char* sql);

    sqlite3* db_ = nullptr;
    std::shared_ptr<IdleSqliteStatements> idleStatements_;
    SqliteDialect dialect_;
};

}  // namespace pubs::sql
