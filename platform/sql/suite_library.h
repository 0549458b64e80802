#pragma once

#include <QString>

namespace pubs::sql {

// The parts of the suite that a start does not need live in libraries of their own, loaded at
// their first use: the ODBC drivers (and with them the driver manager), the system keyring and
// the password hashes of embedded logins (libsodium). A program on the embedded database loads
// none of them. Each lies in the folder of the suite's other libraries and exports one C
// function that returns its table of functions (as `const void*`; null when the library
// cannot start):
//
//   const OdbcLibrary& odbc = suiteLibrary<OdbcLibrary>(
//       "libpubs_odbc.so", "pubs_odbc_library", QStringLiteral("servers and ODBC data sources"));
//   odbc.openPostgres(info);
//
// A library once loaded stays loaded: the objects it made may live until the process ends.

// The folder of the suite's libraries: the one this library was loaded from.
QString suiteLibraryFolder();

// The table that `entry` of the suite library `fileName` returns, loading the library at the
// first call. Throws Error naming the library, what it is for (`purpose`) and why it cannot be
// loaded when it is missing, does not load, lacks the entry or does not start.
const void* suiteLibraryTable(const char* fileName, const char* entry, const QString& purpose);

template <typename Table>
const Table& suiteLibrary(const char* fileName, const char* entry, const QString& purpose) {
    return *static_cast<const Table*>(suiteLibraryTable(fileName, entry, purpose));
}

}  // namespace pubs::sql
