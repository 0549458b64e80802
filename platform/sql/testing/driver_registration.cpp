/*
 * Builds a private copy of the machine's ODBC driver registration with a test's settings merged
 * in, and finds or deletes the logs psqlODBC leaves for a process. The constructor reads the
 * machine's file, rewrites the text in memory once per requested section, and writes the result
 * beside an empty odbc.ini. The log functions need no registration object: they go by process id
 * and effective user.
 */
#include "platform/sql/testing/driver_registration.h"

#include "platform/sql/odbc/odbc_data_sources.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace pubs::testing {

namespace {

// A line without '=' gives an empty key, because left(-1) is empty, so blank lines are kept as
// long as every setting has its '='. "CommLog = 1" and "commlog=0" both give "commlog".
QByteArray keyOf(const QByteArray& line) {
    return line.left(line.indexOf('=')).trimmed().toLower();
}

// `ini` with `section` holding `settings`, each in the place of the section's own.
QByteArray withSettings(const QByteArray& ini, const DriverRegistration::Section& section) {
    QList<QByteArray> keys;
    for (const QString& setting : section.settings)
        keys.append(keyOf(setting.toUtf8()));
    const QByteArray header = '[' + section.name.toUtf8().toLower() + ']';
    QList<QByteArray> lines;
    bool inside = false;
    bool found = false;
    for (const QByteArray& line : ini.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inside = trimmed.toLower() == header;
        if (inside && !trimmed.startsWith('[') && keys.contains(keyOf(trimmed)))
            continue;
        lines.append(line);
        // The new settings go straight after the header, and the check above drops the section's
        // old lines for the same keys: CommLog=1, given Debug=1 and CommLog=0, becomes Debug=1,
        // CommLog=0.
        if (inside && trimmed.startsWith('[')) {
            found = true;
            for (const QString& setting : section.settings)
                lines.append(setting.toUtf8());
        }
    }
    if (!found) {
        lines.append('[' + section.name.toUtf8() + ']');
        for (const QString& setting : section.settings)
            lines.append(setting.toUtf8());
    }
    return lines.join('\n') + '\n';
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("Cannot write %s", qPrintable(path));
}

}  // namespace

DriverRegistration::DriverRegistration(const QList<Section>& changes) {
    QFile machine(machineFile());
    if (!machine.open(QIODevice::ReadOnly))
        qFatal("Cannot read the machine's driver registration %s", qPrintable(machine.fileName()));
    QByteArray ini = machine.readAll();
    for (const Section& section : changes)
        ini = withSettings(ini, section);
    writeFile(QDir(folder()).filePath(QStringLiteral("odbcinst.ini")), ini);
    writeFile(QDir(folder()).filePath(QStringLiteral("odbc.ini")), {});
}

QString DriverRegistration::machineFile() {
    return sql::driverRegistrationFile();
}

QStringList psqlOdbcLogsOf(qint64 pid) {
    const passwd* user = ::getpwuid(::geteuid());
    // For user ann and pid 4321 a log must end in "_ann4321.log"; the underscore keeps out those
    // of a user joann.
    const QString end = QStringLiteral("_%1%2.log").arg(QString::fromLocal8Bit(user ? user->pw_name : ""), QString::number(pid));
    const QDir folder(kPsqlOdbcLogFolder);
    QStringList logs;
    for (const QString& file : folder.entryList({QStringLiteral("mylog_*"), QStringLiteral("psqlodbc_*")}, QDir::Files))
        if (file.endsWith(end))
            logs.append(folder.filePath(file));
    return logs;
}

void removePsqlOdbcLogsOf(qint64 pid) {
    for (const QString& log : psqlOdbcLogsOf(pid))
        QFile::remove(log);
}

}  // namespace pubs::testing
