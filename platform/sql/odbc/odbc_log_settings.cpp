#include "platform/sql/odbc/odbc_log_settings.h"

#include <odbcinst.h>

#include <cstdlib>

// Exported by unixODBC's installer library (odbcinst -j prints them) but declared only in a
// header meant for building unixODBC itself.
extern "C" char* odbcinst_system_file_path(char* buffer);
extern "C" char* odbcinst_system_file_name(char* buffer);

namespace pubs::sql {

namespace {

QByteArray setting(const QByteArray& section, const char* key, const char* file) {
    char value[256] = {};
    SQLGetPrivateProfileString(section.constData(), key, "", value, int(sizeof value), file);
    return QByteArray(value);
}

QString odbcinstPath() {
    char path[4096 + 2] = {};
    char name[4096 + 2] = {};
    return QString::fromLocal8Bit(odbcinst_system_file_path(path)) + u'/' +
           QString::fromLocal8Bit(odbcinst_system_file_name(name));
}

// "Debug=1 and CommLog=1 in section [name] of where", or empty when both are off.
QString logsOnIn(const QString& section, const char* file, const QString& where) {
    QStringList on;
    for (const char* key : {"Debug", "CommLog"}) {
        // The driver reads them as numbers, as atoi does: anything but a number is 0.
        const QByteArray value = setting(section.toUtf8(), key, file);
        if (std::atoi(value.constData()) != 0)
            on.append(QStringLiteral("%1=%2").arg(QLatin1String(key), QString::fromUtf8(value.trimmed())));
    }
    if (on.isEmpty())
        return {};
    return QStringLiteral("%1 in section [%2] of %3").arg(on.join(QStringLiteral(" and ")), section, where);
}

}  // namespace

QStringList odbcLogsOn(const QString& driverName, const QString& dataSource) {
    QStringList on;
    QString driver = driverName;
    if (!dataSource.isEmpty()) {
        on.append(logsOnIn(dataSource, "odbc.ini", QStringLiteral("odbc.ini")));
        // A data source names its driver by its section in odbcinst.ini, or by the library's path.
        const QString named = QString::fromUtf8(setting(dataSource.toUtf8(), "Driver", "odbc.ini").trimmed());
        if (driver.isEmpty() && !named.contains(u'/'))
            driver = named;
    }
    if (!driver.isEmpty())
        on.append(logsOnIn(driver, "odbcinst.ini", odbcinstPath()));
    on.removeAll(QString());
    return on;
}

}  // namespace pubs::sql
