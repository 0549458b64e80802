#pragma once

#include "platform/sql/provider.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pubs::testing {

// PgBouncer in session mode between a test's clients and one database of the test server,
// started as scripts/test-server starts the server: it listens only on a Unix socket in a
// temporary folder of its own, runs as the user who runs the test or, for root (whom PgBouncer
// refuses), as postgres, and reads nothing outside that folder. Clients log in to it with the
// login's password, which it checks against the login's SCRAM secret as the server keeps it,
// written in its auth file in the folder (mode 0600); it then logs in to the server with what
// a client's login proved, so it never holds the password, and no command line names either.
// It stops with the object, or with the test process.
class PgBouncer {
public:
    // Starts a pool of at most `poolSize` server connections for the database and login of
    // `server`, whose SCRAM secret is `scramSecret`; null with `failure` set when PgBouncer is
    // not installed or does not start.
    static std::unique_ptr<PgBouncer> start(const sql::ConnectInfo& server, const QString& scramSecret, int poolSize,
                                            QString* failure);
    ~PgBouncer();
    PgBouncer(const PgBouncer&) = delete;
    PgBouncer& operator=(const PgBouncer&) = delete;

    // The server's database, password included, as reached through the pool.
    sql::ConnectInfo connectInfo() const { return pooled_; }
    int poolSize() const { return poolSize_; }

private:
    PgBouncer() = default;

    QTemporaryDir folder_;
    QProcess process_;
    sql::ConnectInfo pooled_;
    int poolSize_ = 0;
};

}  // namespace pubs::testing
