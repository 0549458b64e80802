#pragma once

#include "platform/sql/sqlite/sqlite_driver.h"

#include <QString>

#include <memory>

namespace pubs::sql {

// Numbers of the failures of a database file that a user names, as the desktop object model
// reports them (its trappable error numbers in the automation error facility).
namespace status {
constexpr qint32 kFileNotFound = static_cast<qint32>(0x800A0BD0);         // 3024
constexpr qint32 kFileUnusable = static_cast<qint32>(0x800A0BE9);         // 3049: damaged, unreadable
constexpr qint32 kUnrecognizedFormat = static_cast<qint32>(0x800A0D0F);   // 3343
constexpr qint32 kFileExists = static_cast<qint32>(0x800A0C84);           // 3204
}  // namespace status

struct OpenedDatabaseFile {
    std::unique_ptr<SqliteDriver> driver;
    // Why the file is open for reading only ("its folder cannot be written"); empty when it
    // can be written.
    QString readOnlyReason;
};

// Opens the desktop database file at `path` after checking what it is, so each kind of file a
// user may hand the suite gets a message that names it and says what to do:
//
//   a SQLite file          opens; read-only when asked (FileAccess::ReadOnly), or when the file or its folder cannot
//                          be written (SQLite writes its journal beside the file)
//   a Jet or ACE file      kUnrecognizedFormat: it must be converted to SQLite first
//   empty, truncated       kFileUnusable
//   no regular file        kFileUnusable: a named pipe, a device, a link to nothing, all found
//                          without reading a byte (a pipe would never answer)
//   anything else          kUnrecognizedFormat
//   missing, a folder      kFileNotFound
//
// A truncated file is caught from its header (a size shorter than the pages it declares) before
// SQLite reads past its end.
enum class FileAccess { ReadWrite, ReadOnly };
OpenedDatabaseFile openDatabaseFile(const QString& path, FileAccess access = FileAccess::ReadWrite);

// Creates a new, empty desktop database file at `path`; kFileExists when something is there.
std::unique_ptr<SqliteDriver> createDatabaseFile(const QString& path);

}  // namespace pubs::sql
