#pragma once

#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/test_database.h"

#include <QRegularExpression>

#include <atomic>
#include <memory>
#include <thread>

namespace pubs::testing {

// Ends a program's session with the test database as a server restart or an administrator
// does, at the point a test names, on either engine:
//
//   BetweenCommands   while the program waits for the user: on PostgreSQL its session is
//                     ended on the server (pg_terminate_backend), on the program's real path,
//                     with no driver of the tests' own in between
//   InCommand         as the program's statement that matches a pattern is about to be run,
//                     so what the command ran before it stands and that statement meets a lost
//                     link: on PostgreSQL the session is ended on the server, timed by the
//                     fault-injecting driver's intercept
//   WhileServerRuns   on PostgreSQL, while the server runs that statement: sleepOnServer()
//                     makes the first write of a table sleep there, and the session ends in
//                     the sleep
//
// The embedded database has no server to lose: there the fault-injecting driver drops the
// program's link as the statement is about to run (WhileServerRuns as InCommand; between
// commands at once), and the session's transaction is rolled back as a server's would be.
// Made before the program connects, since the fault-injecting driver, where it takes part,
// is in the settings from then on.
//
//   testing::ConnectionLoss loss(*db, testing::ConnectionLoss::Point::InCommand);
//   window.load();
//   loss.endSession(QRegularExpression(QStringLiteral("^UPDATE Accounts")));
//   window.cmdTransfer->click();   // the debit meets the lost link
class ConnectionLoss {
public:
    enum class Point { BetweenCommands, InCommand, WhileServerRuns };

    ConnectionLoss(const TestDatabase& db, Point point);
    ~ConnectionLoss();
    ConnectionLoss(const ConnectionLoss&) = delete;
    ConnectionLoss& operator=(const ConnectionLoss&) = delete;

    // WhileServerRuns on PostgreSQL: the first statement from now on that inserts, updates or
    // deletes rows of `table` sleeps on the server for up to a minute (a statement trigger of
    // the test database); nothing elsewhere.
    void sleepOnServer(const QString& table) const;
    // BetweenCommands: ends the program's session now. Otherwise: as the program's next
    // statement that matches `statement` is about to run (a commit counts as "COMMIT"), once.
    void endSession(const QRegularExpression& statement = {});
    // How many of the program's sessions ended so far.
    int ended();
    // Whether the program's connections go through the fault-injecting driver: a data source
    // of odbc.ini would bypass it.
    bool throughFaultInjectingDriver() const { return faults_ != nullptr; }

private:
    void endNow();
    // Ends the session that sleeps on the server, once one does.
    void endSleepingSession();

    const TestDatabase& db_;
    Point point_;
    std::shared_ptr<Faults> faults_;
    std::atomic<int> ended_ = 0;
    std::thread watcher_;
};

}  // namespace pubs::testing
