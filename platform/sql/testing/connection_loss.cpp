/*
 * Ends database sessions at a chosen point, either at once or when an intercepted statement is
 * about to run. For a statement asleep on PostgreSQL, a watcher thread polls for the sleeper and
 * ends it; ended() and the destructor join that thread. sleepOnServer() has to come before the
 * write that should sleep.
 */
#include "platform/sql/testing/connection_loss.h"

#include <chrono>

namespace pubs::testing {

ConnectionLoss::ConnectionLoss(const TestDatabase& db, Point point) : db_(db), point_(point) {
    // Only BetweenCommands on PostgreSQL leaves faults_ null, and endNow() does not use it there.
    if (point_ != Point::BetweenCommands || db_.engine() == TestEngine::SQLite)
        faults_ = FaultInjectingDriver::install(db_);
}

ConnectionLoss::~ConnectionLoss() {
    if (watcher_.joinable())
        watcher_.join();
}

void ConnectionLoss::sleepOnServer(const QString& table) const {
    if (point_ != Point::WhileServerRuns || db_.engine() != TestEngine::PostgreSQL)
        return;
    // A sequence counts outside transactions: the write that sleeps is rolled back with its
    // session, and the one that tries again must not sleep.
    db_.execute(QStringLiteral("CREATE SEQUENCE pubs_test_sleeps"));
    db_.execute(QStringLiteral(
        "CREATE FUNCTION pubs_test_sleep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF nextval('pubs_test_sleeps') = 1 THEN PERFORM pg_sleep(60); END IF; RETURN NULL; END $$"));
    db_.execute(QStringLiteral("CREATE TRIGGER pubs_test_sleep BEFORE INSERT OR UPDATE OR DELETE ON %1 "
                               "FOR EACH STATEMENT EXECUTE FUNCTION pubs_test_sleep()")
                    .arg(table));
}

void ConnectionLoss::endSession(const QRegularExpression& statement) {
    if (point_ == Point::BetweenCommands) {
        endNow();
        return;
    }
    // Shared, so that copies of the callback see the same flag and only the first match ends a
    // session.
    auto armed = std::make_shared<bool>(true);
    faults_->interceptStatements(statement, [this, armed] {
        if (!*armed)
            return;
        *armed = false;
        // The statement has yet to reach the server, so waiting here for its sleep would hold it
        // back; a thread waits instead.
        if (point_ == Point::WhileServerRuns && db_.engine() == TestEngine::PostgreSQL)
            watcher_ = std::thread([this] { endSleepingSession(); });
        else
            endNow();
    });
}

int ConnectionLoss::ended() {
    if (watcher_.joinable())
        watcher_.join();
    return ended_;
}

void ConnectionLoss::endNow() {
    if (db_.engine() == TestEngine::PostgreSQL) {
        ended_ += db_.endSessions();
        return;
    }
    faults_->dropConnections();
    ++ended_;
}

void ConnectionLoss::endSleepingSession() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Without the time limit, a write that never sleeps would keep ended() and the destructor
    // waiting forever.
    while (ended_ == 0 && std::chrono::steady_clock::now() < giveUp) {
        for (const QVariantList& row : db_.query(QStringLiteral(
                 "select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = "
                 "current_database() and pid <> pg_backend_pid() and wait_event = 'PgSleep'")))
            ended_ += row.first().toBool() ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace pubs::testing
