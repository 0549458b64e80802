#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/provider.h"

#include <QString>

#include <memory>
#include <optional>

namespace pubs::sql {

// What the suite's libraries call of the ODBC side (platform/sql/odbc), which lives in a library
// of its own (see suite_library.h): a program loads the driver manager only when it reaches a
// server or looks at the data sources. The functions are those of odbc_providers.h,
// odbc_driver.h and odbc_data_sources.h of the same names.
struct OdbcLibrary {
    std::unique_ptr<Driver> (*openPostgres)(const ConnectInfo& info);
    std::unique_ptr<Driver> (*openSqlServer)(const ConnectInfo& info);
    std::unique_ptr<Driver> (*connectDataSource)(const QString& name, const QString& user,
                                                 const QString& password);
    std::optional<DataSourceLogin> (*findDataSource)(const QString& name);
    std::optional<DataSourceDefinition> (*dataSourceDefinition)(const QString& name);
    bool (*isPasswordKeyword)(const QString& keyword);
    void (*definePostgresDataSource)(const QString& name, const ConnectInfo& info);
};

// Loads the library at the first call; throws Error when it cannot.
const OdbcLibrary& odbcLibrary();

}  // namespace pubs::sql
