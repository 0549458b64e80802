#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pubs::sql {

// The data sources of the standard unixODBC configuration: the user's odbc.ini ($ODBCINI, else
// ~/.odbc.ini) and the system's (/etc/odbc.ini, or $ODBCSYSINI/odbc.ini).

// Every call below, and every connect, first checks the files the driver manager will read
// (the user's and the system's odbc.ini and odbcinst.ini): a file that is not there is fine,
// but one that is there and cannot be an INI text file (a named pipe, a device, a folder, a
// link to nothing, random bytes, UTF-16 text, more than a megabyte) throws Error naming it.
// The driver manager would hang on some and read the others as defining nothing.
void checkOdbcConfiguration();

// The login a data source holds: its user name, and whether it keeps a password of its own.
struct DataSourceLogin {
    QString user;
    bool hasPassword = false;
};

// The login of the data source `name` when odbc.ini defines it; nothing when it does not.
std::optional<DataSourceLogin> findDataSource(const QString& name);

// Where and how a data source is defined: the odbc.ini that holds it (the user's before the
// system's, as the driver manager looks) and its entries (keyword, value) in the file's order.
struct DataSourceDefinition {
    QString file;
    QList<QPair<QString, QString>> entries;
};
std::optional<DataSourceDefinition> dataSourceDefinition(const QString& name);

// Whether `keyword` of a data source holds its password.
bool isPasswordKeyword(const QString& keyword);

// The user's odbc.ini, which writeUserDataSource() writes.
QString userDataSourceFile();

// The system's odbcinst.ini, where unixODBC reads the drivers (/etc/odbcinst.ini, or
// $ODBCSYSINI/odbcinst.ini).
QString driverRegistrationFile();

// The library the driver manager loads for `driver`: a section of odbcinst.ini, by its
// Driver64 entry or else its Driver entry, or, as a data source's Driver entry may give it,
// the library's path (one with a '/'). A bare file name in odbcinst.ini is looked for where
// the driver manager looks first: its own folder of drivers (Debian's odbc-postgresql puts
// psqlodbcw.so there), then LD_LIBRARY_PATH and the folder of the system's libraries. Nothing
// when no such library is there; the driver manager then says what it is missing.
std::optional<QString> driverLibraryFile(const QString& driver);

// Writes the data source `name` with `entries` (keyword, value) into the user's odbc.ini,
// replacing a definition of the same name. Throws Error for a name or value that would add a
// line of its own to the file, and when the file cannot be written.
void writeUserDataSource(const QString& name, const QList<QPair<QString, QString>>& entries);

}  // namespace pubs::sql
