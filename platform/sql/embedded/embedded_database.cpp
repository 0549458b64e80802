#include "platform/sql/embedded/embedded_database.h"

#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <sqlite3.h>

namespace pubs::sql::embedded {

namespace {

QString resourceText(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error::layer(status::kFail, QStringLiteral("Missing resource %1.").arg(name),
                           QStringLiteral("Pubs Suite"));
    return QString::fromUtf8(file.readAll());
}

// What PRAGMA user_version counts in a database file: the versions of the suite's own objects
// beyond the tables. 1 adds the procedure catalogue with its procedures.
constexpr int kSuiteObjectsVersion = 1;

int suiteObjectsVersion(Driver& driver) {
    auto version = driver.prepare(QStringLiteral("PRAGMA user_version"));
    version->execute();
    return version->fetch() ? version->value(0).toInt() : 0;
}

void installSuiteObjects(SqliteDriver& driver) {
    driver.executeScript(proceduresSql());
    driver.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(kSuiteObjectsVersion));
}

// A file made by an earlier version of the suite gets what it lacks when it is first opened;
// its tables and rows stay as they are.
void upgrade(SqliteDriver& driver) {
    if (suiteObjectsVersion(driver) >= kSuiteObjectsVersion)
        return;
    try {
        driver.beginTransaction(TransactionKind::Write);
        // Another program may have done it while this one waited for the lock.
        if (suiteObjectsVersion(driver) < kSuiteObjectsVersion)
            installSuiteObjects(driver);
        driver.commit();
    } catch (const Error& error) {
        driver.rollback();
        // A file its user may only read is still read: its tables work, and a procedure call
        // reports that the catalogue is missing.
        if ((error.first().nativeError & 0xff) == SQLITE_READONLY)
            return;
        throw;
    }
}

}  // namespace

QString schemaSql() {
    return resourceText(QStringLiteral(":/pubs/embedded/pubs_schema.sql"));
}

QString sampleDataSql() {
    return resourceText(QStringLiteral(":/pubs/embedded/pubs_sample_data.sql"));
}

QString proceduresSql() {
    return resourceText(QStringLiteral(":/pubs/embedded/pubs_procedures.sql"));
}

QString defaultDatabasePath() {
    const QString home = qEnvironmentVariable("PUBS_SUITE_HOME");
    const QString folder =
        !home.isEmpty() ? home
                        : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/pubs-suite");
    return QDir(folder).filePath(QStringLiteral("pubs.db"));
}

void createDatabase(const QString& path, Contents contents) {
    const QFileInfo target(path);
    if (target.exists())
        throw Error::layer(status::kFail,
                           QStringLiteral("The database '%1' exists already.").arg(path),
                           QStringLiteral("SQLite"));
    const QString temporary =
        target.absoluteFilePath() + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // Made by us first so that the database is private to its user from its first byte.
        QFile file(temporary);
        if (!target.absoluteDir().exists() ||
            !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Error::layer(status::kFail,
                               QStringLiteral("Cannot create the database '%1': %2")
                                   .arg(path, target.absoluteDir().exists()
                                                  ? file.errorString()
                                                  : QStringLiteral("its folder does not exist.")),
                               QStringLiteral("SQLite"));
    }
    try {
        SqliteDriver driver(temporary, SqliteDriver::OpenMode::ExistingFile);
        driver.beginTransaction(TransactionKind::Write);
        driver.executeScript(schemaSql());
        installSuiteObjects(driver);
        if (contents == Contents::SampleData)
            driver.executeScript(sampleDataSql());
        driver.commit();
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // rename() refuses an existing target: when two programs create the default database at
    // the same moment, the first one wins and the other's copy is dropped.
    if (!QFile::rename(temporary, path))
        QFile::remove(temporary);
}

std::unique_ptr<Driver> open(const QString& path) {
    if (path == defaultDatabasePath() && !QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        createDatabase(path, Contents::SampleData);
    }
    auto driver = std::make_unique<SqliteDriver>(path, SqliteDriver::OpenMode::ExistingFile);
    upgrade(*driver);
    return driver;
}

void addSyntheticAuthors(Driver& driver, qint64 count) {
    static const char* const kLast[] = {"Abbott", "Barlow", "Carver", "Dalton", "Everly",
                                        "Fenwick", "Garrison", "Holloway"};
    static const char* const kFirst[] = {"Ada", "Ben", "Cora", "Dev", "Elsa", "Finn", "Gwen", "Hal"};
    static const char* const kCity[] = {"Oakland", "Berkeley", "Portland", "Boston", "Chicago"};
    driver.beginTransaction(TransactionKind::Write);
    try {
        auto insert = driver.prepare(QStringLiteral(
            "INSERT INTO authors (au_id, au_lname, au_fname, phone, address, city, state, zip, "
            "contract) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (qint64 i = 0; i < count; ++i) {
            // 9xx-xx-xxxx: the sample authors all start below 900.
            const QString id = QStringLiteral("%1-%2-%3")
                                   .arg(900 + i / 1000000, 3, 10, QLatin1Char('0'))
                                   .arg((i / 10000) % 100, 2, 10, QLatin1Char('0'))
                                   .arg(i % 10000, 4, 10, QLatin1Char('0'));
            insert->bind(0, id, ParamType::Text);
            insert->bind(1, QString::fromLatin1(kLast[i % 8]), ParamType::Text);
            insert->bind(2, QString::fromLatin1(kFirst[(i / 8) % 8]), ParamType::Text);
            insert->bind(3, QStringLiteral("415 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                         ParamType::Text);
            insert->bind(4, QStringLiteral("%1 Synthetic Street").arg(i % 9973), ParamType::Text);
            insert->bind(5, QString::fromLatin1(kCity[i % 5]), ParamType::Text);
            insert->bind(6, QStringLiteral("CA"), ParamType::Text);
            insert->bind(7, QStringLiteral("%1").arg(90000 + i % 9999), ParamType::Text);
            insert->bind(8, i % 3 != 0, ParamType::Boolean);
            insert->execute();
        }
        driver.commit();
    } catch (...) {
        driver.rollback();
        throw;
    }
}

}  // namespace pubs::sql::embedded
