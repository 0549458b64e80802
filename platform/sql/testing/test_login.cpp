#include "platform/sql/testing/test_login.h"

#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"

#include <QFile>
#include <QUuid>

namespace pubs::testing {

std::unique_ptr<TestLogin> TestLogin::create(const TestDatabase& db, const QString& password) {
    std::unique_ptr<TestLogin> login(new TestLogin);
    login->info_ = db.connectInfo();
    // Made here, never taken from outside, so it can stand in the statements.
    login->info_.user = QStringLiteral("pubs_login_") + QUuid::createUuid().toString(QUuid::Id128);
    if (db.engine() == TestEngine::SQLite) {
        // The embedded database has no statement that adds a login; a test may write the row.
        db.execute(QStringLiteral("INSERT INTO logins (name) VALUES ('%1')").arg(login->info_.user));
        // The new login opens the connection and sets its own password, so this also proves that
        // the row can log in. info_ must not hold the new password yet, as it is not valid until
        // this call succeeds.
        if (changePassword(*sql::openDriver(login->info_), {}, password) != 0)
            throw sql::Error::layer(sql::status::kFail, QStringLiteral("The test login got no password."),
                                    QStringLiteral("TestLogin"));
    } else {
        // The password is the test's own, and the statements of the test database's login are
        // not logged.
        login->maintenance_ = db.connectInfo();
        QString literal = password;
        // Doubles each quote for the SQL literal: it's becomes it''s.
        literal.replace(u'\'', QStringLiteral("''"));
        auto driver = db.openDriver();
        // Both markers are filled by one arg() call, so a password that contains %1 or %2 is not
        // itself expanded.
        driver->prepare(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(login->info_.user, literal))->execute();
        // PostgreSQL applies a role's setting when a session starts, so it covers the logins made
        // from now on.
        driver->prepare(QStringLiteral("ALTER ROLE %1 SET log_statement = 'all'").arg(login->info_.user))->execute();
    }
    login->info_.password = password;
    writeSuiteSettings(db.homePath(), login->info_);
    qputenv("PUBS_PASSWORD", password.toUtf8());
    return login;
}

TestLogin::~TestLogin() {
    if (maintenance_.provider.isEmpty())
        return;
    try {
        // A test may have let the login read and write the tables; a role that holds
        // privileges cannot be dropped.
        auto driver = sql::openDriver(maintenance_);
        driver->prepare(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1").arg(info_.user))->execute();
        driver->prepare(QStringLiteral("DROP ROLE IF EXISTS %1").arg(info_.user))->execute();
    } catch (const sql::Error& error) {
        // A destructor must not throw; the role goes with the test server.
        qWarning("Cannot drop the test login %s: %s", qPrintable(info_.user), error.what());
    }
}

sql::ConnectInfo TestLogin::connectInfo(const QString& password) const {
    sql::ConnectInfo info = info_;
    info.password = password;
    return info;
}

bool TestLogin::logsIn(const QString& password) const {
    try {
        sql::openDriver(connectInfo(password));
        return true;
    } catch (const sql::Error& error) {
        // Only a refused login answers false; a server that cannot be reached, for instance, is
        // thrown on and not mistaken for a wrong password.
        if (error.first().number != sql::status::kLoginFailed)
            throw;
        // Every text contains the empty string, so an empty password is left out of this check.
        if (!password.isEmpty() && error.text().contains(password))
            qFatal("a refused login repeated the password");
        return false;
    }
}

void TestLogin::defineDataSource(const QString& name) const {
    if (!maintenance_.provider.isEmpty())
        sql::definePostgresDataSource(name, info_);
}

std::unique_ptr<sql::Statement> callPasswordProcedure(sql::Driver& driver, const QString& oldPassword,
                                                      const QString& newPassword, const QString& callText) {
    auto call = driver.prepare(callText);
    // Index 0 is the marker before the equals sign, which receives the return value; 1 and 2 are
    // the arguments in parentheses.
    call->bind(0, sql::nullValue(), sql::ParamType::Integer, sql::ParamDirection::ReturnValue);
    call->bind(1, oldPassword, sql::ParamType::Text);
    call->bind(2, newPassword, sql::ParamType::Text);
    call->execute();
    return call;
}

int changePassword(sql::Driver& driver, const QString& oldPassword, const QString& newPassword,
                   const QString& callText) {
    auto call = callPasswordProcedure(driver, oldPassword, newPassword, callText);
    // ODBC drivers may deliver the return value only after the results have been read to the end,
    // so the rows are fetched and ignored.
    while (call->fetch()) {
    }
    return call->parameterValue(0).toInt();
}

QByteArray TestLogin::serverLog() {
    const QString path = qEnvironmentVariable("PUBS_TEST_PG_LOG");
    if (path.isEmpty())
        return {};
    QFile log(path);
    // A log that cannot be opened also gives an empty result, so an empty one says nothing about
    // what the server wrote.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

}  // namespace pubs::testing
