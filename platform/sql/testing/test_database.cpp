#include "platform/sql/testing/test_database.h"

#include "platform/sql/error.h"

#include <QDir>
#include <QSettings>

namespace pubs::testing {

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

void writeSettings(const QString& home, const sql::ConnectInfo& info) {
    QSettings settings(QDir(home).filePath(QStringLiteral("pubs-suite.conf")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("server"));
    settings.setValue(QStringLiteral("provider"), info.provider);
    settings.setValue(QStringLiteral("location"), info.location);
    settings.setValue(QStringLiteral("user"), info.user);
    settings.endGroup();
    settings.sync();
}

}  // namespace

std::unique_ptr<TestDatabase> TestDatabase::create(sql::embedded::Contents contents,
                                                   QString* skipReason) {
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
        // The PostgreSQL side is filled in with the ODBC driver.
        *skipReason = QStringLiteral("PostgreSQL test server not available");
        return nullptr;
    }
    writeSettings(db->home_.path(), db->info_);
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(db->home_.path()));
    if (db->info_.password.isEmpty())
        qunsetenv("PUBS_PASSWORD");
    else
        qputenv("PUBS_PASSWORD", db->info_.password.toUtf8());
    return db;
}

TestDatabase::~TestDatabase() {
    qunsetenv("PUBS_SUITE_HOME");
    qunsetenv("PUBS_PASSWORD");
}

std::unique_ptr<sql::Driver> TestDatabase::openDriver() const {
    return sql::openDriver(info_);
}

void TestDatabase::execute(const QString& sql) const {
    auto driver = openDriver();
    driver->prepare(sql)->execute();
}

}  // namespace pubs::testing
