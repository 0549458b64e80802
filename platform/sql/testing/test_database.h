#pragma once

#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/scoped_environment_variable.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace pubs::testing {

enum class TestEngine { SQLite, PostgreSQL };

// Writes $home/pubs-suite.conf so that the suite's programs, run with PUBS_SUITE_HOME=home,
// open the database `info` names (the password is not written; it travels in PUBS_PASSWORD).
void writeSuiteSettings(const QString& home, const sql::ConnectInfo& info);

// The engine this test process runs against: PUBS_TEST_ENGINE=sqlite (default) or postgresql.
TestEngine currentEngine();
QString engineName(TestEngine engine);

// A fresh pubs database for one test, on the engine of the process, dropped when the object
// goes. On SQLite it is a new file in a temporary folder; on PostgreSQL a new database made
// from the template that scripts/test-server loaded.
//
// It also points the suite at itself: PUBS_SUITE_HOME names a temporary folder whose
// pubs-suite.conf selects this database, and PUBS_PASSWORD holds the login's password, so a
// program under test opens this database through its normal configuration. ODBCINI names an
// odbc.ini of the test's own, so no data source of the machine's user takes part. When the
// object goes, the three variables are as they were before.
class TestDatabase {
public:
    // Returns null with `skipReason` set when the engine is not available here (no test
    // server for PostgreSQL). With PUBS_TEST_REQUIRE_SERVER=1 that is a failure instead; CI
    // sets it. Use PUBS_TEST_DATABASE() in a test function rather than calling this directly.
    static std::unique_ptr<TestDatabase> create(sql::embedded::Contents contents,
                                                QString* skipReason);
    ~TestDatabase();

    TestEngine engine() const { return engine_; }
    // What Connection.Open needs, password included.
    sql::ConnectInfo connectInfo() const { return info_; }
    // This database as the test server's superuser login, for the tests that set a server up
    // as a superuser does or act as a database's owner; throws on SQLite and when the
    // server's environment names no superuser.
    sql::ConnectInfo superuserConnectInfo() const;
    // Makes the ODBC data source `name` reach this database, as the remote-data programs
    // reach theirs: on PostgreSQL a data source in the test's own odbc.ini ($ODBCINI), with
    // the user name and without the password, which PUBS_PASSWORD holds. On SQLite, which has
    // no ODBC driver here, none: "pubs" then falls back to the configured database, this one.
    void defineDataSource(const QString& name = QStringLiteral("pubs")) const;
    // A separate connection, for checking what a program wrote or changing rows behind its back.
    std::unique_ptr<sql::Driver> openDriver() const;
    // Runs one statement without results on a separate connection.
    void execute(const QString& sql) const;
    // The rows of one query on a separate connection, with `values` bound to its markers.
    QList<QVariantList> query(const QString& sql, const QVariantList& values = {}) const;
    // Whether a connection to this database is still open: on SQLite a handle of this process
    // on the file, on PostgreSQL a session other than the checking one (each test has its own
    // database, so any such session is the program's).
    bool openInThisProcess() const;
    // PostgreSQL: ends every client's session on this database but the checking one, as a
    // restart of the server or an administrator does; returns how many. The sessions of another
    // login need its membership granted to this one. SQLite has no server to lose: 0.
    int endSessions() const;
    // The folder PUBS_SUITE_HOME points at.
    QString homePath() const { return home_.path(); }

private:
    TestDatabase() = default;

    TestEngine engine_ = TestEngine::SQLite;
    sql::ConnectInfo info_;
    QTemporaryDir home_;
    QString serverDatabase_;  // PostgreSQL: the database to drop
    std::optional<ScopedEnvironmentVariable> suiteHome_;
    std::optional<ScopedEnvironmentVariable> password_;
    std::optional<ScopedEnvironmentVariable> odbcIni_;
};

}  // namespace pubs::testing

// Declares `db`, a fresh database with the sample data (or Contents::Schema as the argument),
// and skips the test function with the reason when the engine is not available.
#define PUBS_TEST_DATABASE_WITH(var, contents)                                         \
    QString var##SkipReason;                                                           \
    auto var = ::pubs::testing::TestDatabase::create((contents), &var##SkipReason);    \
    if (!var) {                                                                        \
        if (qEnvironmentVariableIntValue("PUBS_TEST_REQUIRE_SERVER"))                  \
            QFAIL(qPrintable(var##SkipReason));                                        \
        QSKIP(qPrintable(var##SkipReason));                                            \
    }
#define PUBS_TEST_DATABASE(var) PUBS_TEST_DATABASE_WITH(var, ::pubs::sql::embedded::Contents::SampleData)
