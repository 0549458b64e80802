#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pubs::testing {

// The ODBC drivers as this machine registers them (its odbcinst.ini, as stock Debian installs
// it: psqlODBC with CommLog=1), in a folder of its own that ODBCSYSINI can name, with the
// settings a test switches on:
//
//   DriverRegistration logs({{"PostgreSQL Unicode", {"Debug=1", "CommLog=1"}}});
//   environment.insert("ODBCSYSINI", logs.folder());
//
// A section named that the machine lacks is added; a setting replaces the section's own.
// The folder's odbc.ini, the system's data sources, is empty.
class DriverRegistration {
public:
    struct Section {
        QString name;
        QStringList settings;
    };
    explicit DriverRegistration(const QList<Section>& changes = {});

    QString folder() const { return folder_.path(); }

    // The machine's odbcinst.ini: the one this process reads (the tests set no ODBCSYSINI).
    static QString machineFile();

private:
    QTemporaryDir folder_;
};

// The folder psqlODBC writes its logs into (mylog_PROGRAM_USERPID.log for Debug,
// psqlodbc_PROGRAM_USERPID.log for CommLog): /tmp, whatever TMPDIR says.
inline const QString kPsqlOdbcLogFolder = QStringLiteral("/tmp");

// The logs psqlODBC wrote in its log folder for the process `pid`.
QStringList psqlOdbcLogsOf(qint64 pid);
// Removes them: with Debian's registration every process that connects leaves one.
void removePsqlOdbcLogsOf(qint64 pid);

}  // namespace pubs::testing
