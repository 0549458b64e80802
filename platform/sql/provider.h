#pragma once

#include "platform/sql/driver.h"

#include <QString>

#include <functional>
#include <memory>

namespace pubs::sql {

// What a provider needs to reach its database, taken from a parsed connection text.
struct ConnectInfo {
    QString provider;  // "SQLite", "PostgreSQL", "SQLOLEDB.1"
    QString location;  // a file for SQLite, host[:port] for a server
    QString database;  // "pubs"
    QString user;
    QString password;  // never logged, never part of an error text
};

// Opens a driver for info.provider; throws Error naming what to fix (unknown provider,
// missing file, unreachable server, refused login).
std::unique_ptr<Driver> openDriver(const ConnectInfo& info);

// The provider names openDriver() knows, for messages and the launcher.
QStringList providerNames();

using DriverFactory = std::function<std::unique_ptr<Driver>(const ConnectInfo&)>;
// Adds or replaces a provider. The suite registers its own at start-up; tests add
// fault-injecting ones that wrap a real driver.
void registerProvider(const QString& name, DriverFactory factory);

}  // namespace pubs::sql
