#pragma once

#include "platform/sql/testing/test_database.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pubs::testing {

// A login of its own with a password of the test's choosing, for tests of logins and passwords,
// which must not touch the login that TestDatabase and every other test use. On SQLite it is a
// row of the test file's logins; on PostgreSQL a login role, dropped when the object goes, that
// may do no more than connect, and whose statements the server logs (log_statement = all), so
// that a test can look for a secret in the server's log.
//
// Like TestDatabase, it points the suite at itself: pubs-suite.conf names this login, and
// PUBS_PASSWORD holds its password.
class TestLogin {
public:
    static std::unique_ptr<TestLogin> create(const TestDatabase& db, const QString& password);
    ~TestLogin();

    QString user() const { return info_.user; }
    // The test database as this login, with `password` (by default the one it was made with).
    sql::ConnectInfo connectInfo() const { return info_; }
    sql::ConnectInfo connectInfo(const QString& password) const;
    // Makes the ODBC data source `name` reach the test database as this login, as
    // TestDatabase::defineDataSource does for its own (none on SQLite: "pubs" falls back to
    // the configured database, which names this login).
    void defineDataSource(const QString& name = QStringLiteral("pubs")) const;

    // Whether a new connection logs in as this login with `password`. A refused login that
    // repeats the password in its error ends the test process.
    bool logsIn(const QString& password) const;

    // What the PostgreSQL test server has written to its log so far; empty on SQLite.
    static QByteArray serverLog();

private:
    TestLogin() = default;

    sql::ConnectInfo info_;
    sql::ConnectInfo maintenance_;  // PostgreSQL: the test database's own login, to drop the role
};

// The call texts of the password procedure: Latchmark's, and Latchword's with the name of the
// database where SQL Server keeps its system procedures.
inline const QString kPasswordCall = QStringLiteral("{? = call sp_password (?,?) }");
inline const QString kMasterPasswordCall = QStringLiteral("{? = call master.dbo.sp_password (?,?) }");

// The call of the password procedure as Latchmark makes it, executed: the return value in
// parameter 0, read once the rows are.
std::unique_ptr<sql::Statement> callPasswordProcedure(sql::Driver& driver, const QString& oldPassword,
                                                      const QString& newPassword,
                                                      const QString& callText = kPasswordCall);
// The call's return value: 0 when the password was changed.
int changePassword(sql::Driver& driver, const QString& oldPassword, const QString& newPassword,
                   const QString& callText = kPasswordCall);

}  // namespace pubs::testing
