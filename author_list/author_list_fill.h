#pragma once

#include "contracts/ado/recordset.h"
#include "platform/forms/list_view.h"

namespace pubs::author_list {

// The author list of the author programs: columns Name, Address, City, State and Zip; one item
// per author, keyed by au_id, its text "au_lname, au_fname" and its sub-items the address,
// city, state and zip. NULL shows as an empty text.
void addAuthorColumns(forms::ListView& list);

// Appends one item for the recordset's current row; returns the item.
int addAuthorItem(forms::ListView& list, const ado::Recordset& authors);

// Appends an item for every row from the current one to the end, in the order the server
// returns them. All or nothing: when a row cannot be read, or two rows give the same key
// (KeyNotUniqueError), the list is left as it was.
void fillAuthorList(forms::ListView& list, ado::Recordset& authors);

// Rewrites an item's text and sub-items from the given values.
void setAuthorItem(forms::ListView& list, int item, const QString& lastName,
                   const QString& firstName, const QString& address, const QString& city,
                   const QString& state, const QString& zip);

}  // namespace pubs::author_list
