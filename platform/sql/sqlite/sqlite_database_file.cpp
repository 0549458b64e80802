#include "platform/sql/sqlite/sqlite_database_file.h"

#include "platform/files/checked_file.h"
#include "platform/sql/sqlite/sqlite_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pubs::sql {

namespace {

[[noreturn]] void fail(qint32 number, const QString& description) {
    throw Error::layer(number, description, kSqliteSource);
}

// The fixed part of a SQLite file: its first 100 bytes.
constexpr qsizetype kHeaderSize = 100;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

std::uint32_t bigEndian32(const QByteArray& header, qsizetype at) {
    return qFromBigEndian<std::uint32_t>(header.constData() + at);
}

// Refuses a SQLite file whose header does not fit its size: SQLite would read zeroes past the
// end and report a damaged page somewhere later, or nothing at all until a write.
void checkSqliteHeader(const QString& path, const QByteArray& header, qint64 size) {
    const auto damaged = [&](const QString& why) {
        fail(status::kFileUnusable,
             QStringLiteral("The database file '%1' is damaged: %2. Restore it from a copy.").arg(path, why));
    };
    if (header.size() < kHeaderSize)
        damaged(QStringLiteral("it ends inside its header"));
    const std::uint32_t rawPageSize = qFromBigEndian<std::uint16_t>(header.constData() + 16);
    const std::uint32_t pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        damaged(QStringLiteral("its header gives no valid page size"));
    // A rollback journal beside the file means an interrupted write: SQLite puts the file back
    // together from it at open, so the size may be anything until then.
    if (QFileInfo::exists(path + QStringLiteral("-journal")))
        return;
    // The page count in the header is valid when the change counter matches the version it
    // was written for; older writers left it unset, and the file's size is the count.
    const std::uint32_t pages = bigEndian32(header, 28);
    const bool pagesValid = pages != 0 && bigEndian32(header, 24) == bigEndian32(header, 92);
    if (pagesValid && size < qint64(pages) * pageSize)
        damaged(QStringLiteral("it holds %1 bytes, fewer than the %2 its header declares")
                    .arg(size)
                    .arg(qint64(pages) * pageSize));
    if (size % pageSize != 0)
        damaged(QStringLiteral("it holds %1 bytes, not a whole number of its %2-byte pages").arg(size).arg(pageSize));
}

// What the first bytes say the file is; throws for anything that is no SQLite file.
void checkKind(const QString& path) {
    const files::CheckedFile file(path);
    if (file.missing())
        fail(status::kFileNotFound, QStringLiteral("Could not find the database file '%1'.").arg(path));
    if (QFileInfo(path).isDir())
        fail(status::kFileNotFound, QStringLiteral("'%1' is a folder, not a database file.").arg(path));
    if (!file.isOpen())
        fail(status::kFileUnusable,
             QStringLiteral("The database file '%1' cannot be read: %2.").arg(path, file.problem()));
    const QByteArray header = file.read(0, kHeaderSize);
    const qint64 size = file.size();
    if (size == 0)
        fail(status::kFileUnusable, QStringLiteral("The file '%1' is empty: it holds no database.").arg(path));
    if (header.startsWith(QByteArrayView(kSqliteMagic, sizeof kSqliteMagic))) {
        checkSqliteHeader(path, header, size);
        return;
    }
    // Jet and ACE files, which a file of such a name usually holds elsewhere, name their
    // engine from byte 4 on.
    const QByteArray engine = header.mid(4, 15);
    if (engine == "Standard Jet DB" || engine == "Standard ACE DB")
        fail(status::kUnrecognizedFormat,
             QStringLiteral("'%1' is %2 database file. The suite opens desktop databases in SQLite "
                            "format only: convert the file to a SQLite database (for example by "
                            "exporting its tables) and open the converted file.")
                 .arg(path, engine == "Standard Jet DB" ? QStringLiteral("a Jet")
                                                        : QStringLiteral("an ACE")));
    fail(status::kUnrecognizedFormat,
         QStringLiteral("The file '%1' is not a database the suite can open: it is no SQLite database file.")
             .arg(path));
}

// Why a file that could be opened read-write must be opened for reading only; empty when
// nothing stands in the way.
QString readOnlyReason(const QFileInfo& file, FileAccess access) {
    if (access == FileAccess::ReadOnly)
        return QStringLiteral("it was opened for reading only");
    if (!file.isWritable())
        return QStringLiteral("the file cannot be written");
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("its folder cannot be written");
    return {};
}

void execute(Driver& driver, const QString& statement) {
    auto prepared = driver.prepare(statement);
    prepared->execute();
    while (prepared->fetch()) {
    }
}

}  // namespace

OpenedDatabaseFile openDatabaseFile(const QString& path, FileAccess access) {
    checkKind(path);
    const QFileInfo file(path);
    OpenedDatabaseFile opened;
    opened.readOnlyReason = readOnlyReason(file, access);
    opened.driver = std::make_unique<SqliteDriver>(
        path, opened.readOnlyReason.isEmpty() ? SqliteDriver::OpenMode::ExistingFile
                                              : SqliteDriver::OpenMode::ReadOnly);
    try {
        // The schema is read at once, so a file damaged inside fails here, with its name.
        execute(*opened.driver, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const Error& error) {
        // A database another program is writing is no damage: its own message says so.
        if ((error.first().nativeError & 0xff) == SQLITE_BUSY)
            throw;
        fail(status::kFileUnusable,
             QStringLiteral("The database file '%1' is damaged: %2").arg(path, error.first().description));
    }
    return opened;
}

std::unique_ptr<SqliteDriver> createDatabaseFile(const QString& path) {
    // O_EXCL: of two programs creating the same file, one gets an error, none a shared file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            fail(status::kFileExists,
                 QStringLiteral("The file '%1' exists already%2.").arg(path, files::inTheWay(path)));
        fail(status::kFileUnusable, QStringLiteral("The database file '%1' cannot be created: %2.")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    auto driver = std::make_unique<SqliteDriver>(path, SqliteDriver::OpenMode::ExistingFile);
    // SQLite writes nothing to a new file until its first change, and an empty file is no
    // database to open: marking the file as the suite's writes its header.
    execute(*driver, QStringLiteral("PRAGMA application_id = 1347764819"));  // "PUBS"
    return driver;
}

}  // namespace pubs::sql
