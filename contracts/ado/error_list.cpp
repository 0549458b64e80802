/*
 * Replaces the collection's content with a failure's provider messages; other failures just empty
 * it.
 */
#include "contracts/ado/error_list.h"

namespace pubs::ado {

void ErrorList::record(const sql::Error& error) {
    errors_.clear();
    if (error.origin() != sql::Error::Origin::Provider)
        return;
    for (const auto& record : error.records())
        errors_.append(Error(record));
}

}  // namespace pubs::ado
