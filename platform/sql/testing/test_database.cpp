/*
 * Creates a throwaway database for a test, points the suite's settings and environment at it, and
 * gives the test ways to inspect it from outside the program under test. create() makes a SQLite
 * file or copies a PostgreSQL template, then writes the settings file and sets the variables. The
 * helpers that run SQL each open a new connection from the stored connect info. The destructor
 * drops the server database, after which the members restore the environment and remove the
 * folder.
 */
#include "platform/sql/testing/test_database.h"

#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_providers.h"
#include "platform/sql/testing/driver_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>

namespace pubs::testing {

void writeSuiteSettings(const QString& home, const sql::ConnectInfo& info) {
    QSettings settings(QDir(home).filePath(QStringLiteral("pubs-suite.conf")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("server"));
    settings.setValue(QStringLiteral("provider"), info.provider);
    settings.setValue(QStringLiteral("location"), info.location);
    settings.setValue(QStringLiteral("user"), info.user);
    settings.setValue(QStringLiteral("database"), info.database);
    settings.endGroup();
    settings.sync();
}

// Case does not matter, but the word must be whole: "PostgreSQL" selects the server, while
// "postgres", like an unset variable, gives SQLite.
TestEngine currentEngine() {
    return qEnvironmentVariable("PUBS_TEST_ENGINE").compare(QStringLiteral("postgresql"),
                                                             Qt::CaseInsensitive) == 0
               ? TestEngine::PostgreSQL
               : TestEngine::SQLite;
}

QString engineName(TestEngine engine) {
    return engine == TestEngine::PostgreSQL ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

namespace {

// A connection to the server's maintenance database, for creating and dropping test databases.
std::unique_ptr<sql::Driver> maintenanceDriver(const QString& location, const QString& user,
                                               const QString& password) {
    // PostgreSQL cannot drop the database a session is connected to, so the work is done from
    // "postgres" and not from the test's own database.
    return sql::openDriver({QStringLiteral("PostgreSQL"), location, QStringLiteral("postgres"), user, password});
}

}  // namespace

std::unique_ptr<TestDatabase> TestDatabase::create(sql::embedded::Contents contents,
                                                   QString* skipReason) {
    // Held by the unique_ptr from the start, so the early returns below run the destructor too;
    // with serverDatabase_ still empty it drops nothing.
    std::unique_ptr<TestDatabase> db(new TestDatabase);
    db->engine_ = currentEngine();
    if (!db->home_.isValid()) {
        *skipReason = QStringLiteral("cannot create a temporary folder");
        return nullptr;
    }
    if (db->engine_ == TestEngine::SQLite) {
        const QString path = QDir(db->home_.path()).filePath(QStringLiteral("test-pubs.db"));
        sql::embedded::createDatabase(path, contents);
        db->info_ = {QStringLiteral("SQLite"), path, QStringLiteral("pubs"), QStringLiteral("sa"), {}};
    } else {
        const QString location = qEnvironmentVariable("PUBS_TEST_PG_LOCATION");
        if (location.isEmpty()) {
            *skipReason = QStringLiteral(
                "PostgreSQL test server not running (start it with scripts/test-server start)");
            return nullptr;
        }
        const QString user = qEnvironmentVariable("PUBS_TEST_PG_USER");
        const QString password = qEnvironmentVariable("PUBS_TEST_PG_PASSWORD");
        // A database of its own, copied from the template that scripts/test-server loaded.
        // Its name is made here, never taken from outside, so it can stand in the statement.
        db->serverDatabase_ =
            QStringLiteral("pubs_test_") + QUuid::createUuid().toString(QUuid::Id128);
        const QString source = contents == sql::embedded::Contents::SampleData
                                   ? QStringLiteral("pubs_template")
                                   : QStringLiteral("pubs_schema_template");
        // Database names cannot be bound as parameters, hence arg(). The new name has 10 + 32 = 42
        // characters, within PostgreSQL's limit of 63 bytes, and its lower-case letters, digits
        // and underscores need no quotes. PostgreSQL refuses to copy a template while another
        // session is connected to it.
        maintenanceDriver(location, user, password)
            ->prepare(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(db->serverDatabase_, source))
            ->execute();
        db->info_ = {QStringLiteral("PostgreSQL"), location, db->serverDatabase_, user, password};
    }
    writeSuiteSettings(db->home_.path(), db->info_);
    // Each of these objects remembers the value it replaces and restores it when destroyed. If two
    // test databases live at once, they must go in reverse order of creation, or the older one's
    // values come back last. As members declared after home_, they are undone before the folder is
    // removed.
    db->suiteHome_.emplace("PUBS_SUITE_HOME", QFile::encodeName(db->home_.path()));
    // The user's odbc.ini of the test is its own, empty until defineDataSource().
    db->odbcIni_.emplace("ODBCINI",
                         QFile::encodeName(QDir(db->home_.path()).filePath(QStringLiteral("odbc.ini"))));
    // Without a password, as on SQLite, the variable is unset, so that one inherited from outside
    // does not reach the program.
    db->password_.emplace("PUBS_PASSWORD", db->info_.password.isEmpty()
                                               ? std::nullopt
                                               : std::optional(db->info_.password.toUtf8()));
    return db;
}

TestDatabase::~TestDatabase() {
    // Comes before the early return, so it runs on either engine.
    removePsqlOdbcLogsOf(QCoreApplication::applicationPid());
    if (serverDatabase_.isEmpty())
        return;
    try {
        // FORCE ends the connections a program under test may still hold.
        maintenanceDriver(info_.location, info_.user, info_.password)
            ->prepare(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabase_))
            ->execute();
    } catch (const sql::Error& error) {
        // A destructor must not throw; the database is left behind and goes with the server.
        qWarning("Cannot drop the test database %s: %s", qPrintable(serverDatabase_), error.what());
    }
}

sql::ConnectInfo TestDatabase::superuserConnectInfo() const {
    const QString user = qEnvironmentVariable("PUBS_TEST_PG_SUPERUSER");
    if (engine_ != TestEngine::PostgreSQL || user.isEmpty())
        throw sql::Error::layer(sql::status::kFail,
                                QStringLiteral("The test server names no superuser (PUBS_TEST_PG_SUPERUSER): "
                                               "start it again with scripts/test-server."),
                                QStringLiteral("TestDatabase"));
    // Only the login changes: server location and database stay those of this test.
    sql::ConnectInfo info = info_;
    info.user = user;
    info.password = qEnvironmentVariable("PUBS_TEST_PG_SUPERUSER_PASSWORD");
    return info;
}

void TestDatabase::defineDataSource(const QString& name) const {
    if (engine_ == TestEngine::PostgreSQL)
        sql::definePostgresDataSource(name, info_);
}

// Uses info_ and not pubs-suite.conf, so these connections still reach the real engine after
// FaultInjectingDriver::install() has rewritten that file, and meet none of its faults.
std::unique_ptr<sql::Driver> TestDatabase::openDriver() const {
    return sql::openDriver(info_);
}

void TestDatabase::execute(const QString& sql) const {
    auto driver = openDriver();
    driver->prepare(sql)->execute();
}

QList<QVariantList> TestDatabase::query(const QString& sql, const QVariantList& values) const {
    auto driver = openDriver();
    // Declared after the driver, so it is destroyed first, while its connection is still open.
    auto st = driver->prepare(sql);
    // Markers count from 0: with two values, the first goes to index 0 and the second to index 1.
    for (int i = 0; i < values.size(); ++i)
        st->bind(i, values[i]);
    st->execute();
    QList<QVariantList> rows;
    while (st->fetch()) {
        QVariantList row;
        for (int c = 0; c < st->columnCount(); ++c)
            row.append(st->value(c));
        rows.append(row);
    }
    return rows;
}

bool TestDatabase::openInThisProcess() const {
    if (engine_ == TestEngine::SQLite) {
        // The links in /proc/self/fd show resolved paths, so the database path must be resolved as
        // well; otherwise a temporary folder reached through a symbolic link would never match.
        const QString target = QFileInfo(info_.location).canonicalFilePath();
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : descriptors.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == target)
                return true;
        return false;
    }
    // The query leaves out its own session by pid. A connection the test itself still holds from
    // openDriver() is counted, so close it before asking.
    auto driver = openDriver();
    auto st = driver->prepare(QStringLiteral(
        "select count(*) from pg_stat_activity where datname = current_database() "
        "and pid <> pg_backend_pid()"));
    st->execute();
    return st->fetch() && st->value(0).toInt() > 0;
}

int TestDatabase::endSessions() const {
    if (engine_ == TestEngine::SQLite)
        return 0;
    // Counts only the sessions the server confirms as ended: of two, one of which outlasts the
    // wait, the result is 1. The backend_type condition leaves the server's own background
    // processes alone.
    int ended = 0;
    // Each waits up to 5 s for its session's end, so the program's next call meets it.
    for (const QVariantList& row : query(QStringLiteral(
             "select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = current_database() "
             "and pid <> pg_backend_pid() and backend_type = 'client backend'")))
        ended += row.first().toBool() ? 1 : 0;
    return ended;
}

}  // namespace pubs::testing
