// The entry of the ODBC library, through which the suite's other libraries reach it (see
// platform/sql/odbc_library.h).
#include "platform/sql/odbc_library.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_driver.h"
#include "platform/sql/odbc/odbc_providers.h"

extern "C" __attribute__((visibility("default"))) const void* pubs_odbc_library() {
    using namespace pubs::sql;
    static const OdbcLibrary library{
        openPostgres,
        openSqlServer,
        [](const QString& name, const QString& user, const QString& password) -> std::unique_ptr<Driver> {
            return OdbcDriver::connectDataSource(name, user, password);
        },
        findDataSource,
        dataSourceDefinition,
        isPasswordKeyword,
        definePostgresDataSource,
    };
    return &library;
}
