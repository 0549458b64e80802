#include "platform/sql/embedded/embedded_database.h"

#include "platform/files/checked_file.h"
#include "platform/sql/embedded/embedded_logins.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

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
// beyond the tables. 1 adds the procedure catalogue with its procedures, 2 the procedure
// sp_password.
constexpr int kSuiteObjectsVersion = 2;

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

QString declaredType(Driver& driver, const QString& table, const QString& column) {
    auto columns = driver.prepare(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ?"));
    columns->bind(0, table, ParamType::Text);
    columns->bind(1, column, ParamType::Text);
    columns->execute();
    return columns->fetch() ? columns->value(0).toString().toLower() : QString();
}

// Files made before amounts of money were declared as such hold Accounts.Balance as a plain
// integer of cents. The table is made again from the schema with the same rows, so those cents
// read as the exact amounts they always meant instead of being refused.
void declareMoneyColumns(SqliteDriver& driver) {
    if (declaredType(driver, QStringLiteral("Accounts"), QStringLiteral("Balance")) != u"integer")
        return;
    try {
        driver.beginTransaction(TransactionKind::Write);
        if (declaredType(driver, QStringLiteral("Accounts"), QStringLiteral("Balance")) == u"integer") {
            driver.executeScript(QStringLiteral("ALTER TABLE Accounts RENAME TO Accounts_in_cents"));
            driver.executeScript(schemaSql());  // makes only the table that is missing now
            driver.executeScript(QStringLiteral(
                "INSERT INTO Accounts (AccountId, Name, Balance) "
                "SELECT AccountId, Name, Balance FROM Accounts_in_cents; "
                "DROP TABLE Accounts_in_cents"));
        }
        driver.commit();
    } catch (const Error& error) {
        driver.rollback();
        if ((error.first().nativeError & 0xff) == SQLITE_READONLY)
            return;  // read as it is; its balances are refused rather than misread
        throw;
    }
}

}  // namespace

QString schemaSql() {
    return resourceText(QStringLiteral(":/pubs/embedded/pubs_schema.sql")) + loginsSql();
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

bool missingDatabase(const QString& path) {
    return path != defaultDatabasePath() && !QFileInfo::exists(path);
}

namespace {

Error cannotCreate(const QString& path, const QString& why) {
    return Error::layer(status::kFail, QStringLiteral("Cannot create the database '%1': %2").arg(path, why),
                        QStringLiteral("SQLite"));
}

Error existsAlready(const QString& path) {
    return Error::layer(status::kFail,
                        QStringLiteral("The database '%1' exists already%2.").arg(path, files::inTheWay(path)),
                        QStringLiteral("SQLite"));
}

// A database is built under "<name>.new-<host>-<pid>-<random>" beside its target, so that a
// later build can tell the leftovers of a run that ended before publishing (killed, or the
// machine went down) from a build in progress: its process on this machine is gone.
QString buildPrefix(const QFileInfo& target) {
    return target.fileName() + QStringLiteral(".new-") + QSysInfo::machineHostName() + u'-';
}

// Removes the files (database and journal) that interrupted builds of `target` left.
void removeLeftovers(const QFileInfo& target) {
    const QString prefix = buildPrefix(target);
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const pid_t pid = name.mid(prefix.size()).section(u'-', 0, 0).toInt(&ok);
        // EPERM: the process is alive, as another user's.
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(folder.filePath(name));
    }
}

// Moves the complete database to `path` with a call that cannot replace a file there, so a
// database that another program published and opened a moment ago is never overwritten (a
// plain rename would replace it, and QFile::rename falls back to copying over it). False when
// `path` exists.
bool publish(const QString& temporary, const QString& path) {
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without it: a hard link cannot replace a file either.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
    }
    if (errno == EEXIST)
        return false;
    throw cannotCreate(path, qt_error_string(errno));
}

// Builds the whole database beside `path` and publishes it when it is complete. False when
// another program published one at `path` first; this one's copy is then dropped.
bool build(const QString& path, Contents contents, const std::function<void(Driver&)>& fill) {
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw cannotCreate(path, QStringLiteral("its folder does not exist."));
    removeLeftovers(target);
    const QString temporary = target.absoluteDir().filePath(
        buildPrefix(target) + QString::number(::getpid()) + u'-' +
        QUuid::createUuid().toString(QUuid::Id128));
    // Created with the owner's mode, so the database is private to its user from its first
    // byte (the journal takes the same mode).
    const int fd = ::open(QFile::encodeName(temporary).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw cannotCreate(path, qt_error_string(errno));
    ::close(fd);
    try {
        {
            SqliteDriver driver(temporary, SqliteDriver::OpenMode::ExistingFile);
            driver.beginTransaction(TransactionKind::Write);
            driver.executeScript(schemaSql());
            installSuiteObjects(driver);
            if (contents == Contents::SampleData)
                driver.executeScript(sampleDataSql());
            driver.commit();
            if (fill)
                fill(driver);
        }  // closed, so no journal is left and the file is complete
        if (publish(temporary, path))
            return true;
    } catch (...) {
        QFile::remove(temporary + QStringLiteral("-journal"));
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
    return false;
}

}  // namespace

void createDatabase(const QString& path, Contents contents, const std::function<void(Driver&)>& fill) {
    if (QFileInfo::exists(path) || !build(path, contents, fill))
        throw existsAlready(path);
}

std::unique_ptr<Driver> open(const QString& path, const QString& user, const QString& password) {
    if (path == defaultDatabasePath() && !QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A program starting at the same moment may publish its database first; this one
        // then opens that.
        build(path, Contents::SampleData, {});
    }
    std::unique_ptr<SqliteDriver> driver;
    try {
        driver = std::make_unique<SqliteDriver>(path, SqliteDriver::OpenMode::ExistingFile);
    } catch (const Error& error) {
        if (QFileInfo::exists(path))
            throw;
        // Only the default database is made on first use; a file the settings name is not.
        QList<ErrorRecord> records = error.records();
        records.front().description += QStringLiteral(" Name an existing database file in the settings, "
                                                      "or make one with pubs-admin create-sqlite.");
        throw Error(std::move(records), error.origin());
    }
    // An empty file opens as a database without tables, and another program's database as one
    // without the suite's: every statement would fail with "no such table" and no word of the
    // file, and the logins must not be written into another program's file.
    {
        // In a block of its own: a statement left open would keep the upgrades below from
        // changing tables.
        auto tables = driver->prepare(QStringLiteral(
            "SELECT count(*), count(CASE WHEN name = 'authors' THEN 1 END) FROM sqlite_master WHERE type = 'table'"));
        tables->execute();
        if (!tables->fetch() || tables->value(0).toLongLong() == 0)
            throw Error::layer(status::kFail,
                               QStringLiteral("The database '%1' is empty: it holds no tables. Make one "
                                              "with pubs-admin create-sqlite.").arg(path),
                               QStringLiteral("SQLite"));
        if (tables->value(1).toLongLong() == 0)
            throw Error::layer(status::kFail,
                               QStringLiteral("The database '%1' is not a pubs database: it has no table "
                                              "authors. Make one with pubs-admin create-sqlite.").arg(path),
                               QStringLiteral("SQLite"));
    }
    addMissingLogins(*driver);
    upgrade(*driver);
    declareMoneyColumns(*driver);
    checkLogin(*driver, user, password);
    registerPasswordFunction(*driver, user);
    return driver;
}

void addSyntheticAuthors(Driver& driver, qint64 count, const std::function<void(qint64 done)>& progress) {
    static const char* const kLast[] = {"Abbott", "Barlow", "Carver", "Dalton", "Everly",
                                        "Fenwick", "Garrison", "Holloway"};
    static const char* const kFirst[] = {"Ada", "Ben", "Cora", "Dev", "Elsa", "Finn", "Gwen", "Hal"};
    static const char* const kCity[] = {"Oakland", "Berkeley", "Portland", "Boston", "Chicago"};
    driver.beginTransaction(TransactionKind::Write);
    try {
        auto insert = driver.prepare(QStringLiteral(
            "INSERT INTO authors (au_id, au_lname, au_fname, phone, address, city, state, zip, "
            "contract) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (au_id) DO NOTHING"));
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
            if (progress && ((i + 1) % 1000 == 0 || i + 1 == count))
                progress(i + 1);
        }
        driver.commit();
    } catch (...) {
        driver.rollback();
        throw;
    }
}

}  // namespace pubs::sql::embedded
