/*
 * Turns the records of one sql::Error into the list callers read.
 */
#include "contracts/rdo/rdo_error.h"

namespace pubs::rdo {

void rdoErrorList::record(const sql::Error& error) {
    errors_.clear();
    for (const sql::ErrorRecord& record : error.records())
        errors_.append(rdoError(record));
}

}  // namespace pubs::rdo
