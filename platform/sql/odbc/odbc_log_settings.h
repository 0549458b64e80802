#pragma once

#include <QString>
#include <QStringList>

namespace pubs::sql {

// The settings that make an ODBC driver write a log before it reads a connection text: psqlODBC
// reads Debug and CommLog from the driver's section of odbcinst.ini (and from a data source's
// section of odbc.ini) when it loads, so the Debug=0 of the suite's connection text comes too
// late, and its debug log, readable by every user, receives the connection text with the
// password in it. One entry per section with a log on, saying what and where:
//
//   "Debug=1 and CommLog=1 in section [PostgreSQL Unicode] of /etc/odbcinst.ini"
//
// Empty when no log is on. `dataSource` may be empty (a connection by driver name), and so may
// `driverName` (a data source whose driver is read from odbc.ini).
QStringList odbcLogsOn(const QString& driverName, const QString& dataSource = {});

}  // namespace pubs::sql
