/*
 * Fetches the ODBC function table once and keeps the reference; a load that throws is tried again
 * at the next call.
 */
#include "platform/sql/odbc_library.h"

#include "platform/sql/suite_library.h"

namespace pubs::sql {

const OdbcLibrary& odbcLibrary() {
    static const OdbcLibrary& library = suiteLibrary<OdbcLibrary>(
        PUBS_ODBC_LIBRARY, "pubs_odbc_library", QStringLiteral("servers and ODBC data sources"));
    return library;
}

}  // namespace pubs::sql
