#include "author_list/author_list_fill.h"

#include "contracts/ado/variant_text.h"

namespace pubs::author_list {

void addAuthorColumns(forms::ListView& list) {
    list.addColumn(QStringLiteral("Name"), 2000);
    list.addColumn(QStringLiteral("Address"), 2000);
    list.addColumn(QStringLiteral("City"), 1440);
    list.addColumn(QStringLiteral("State"), 500);
    list.addColumn(QStringLiteral("Zip"), 700);
}

void setAuthorItem(forms::ListView& list, int item, const QString& lastName,
                   const QString& firstName, const QString& address, const QString& city,
                   const QString& state, const QString& zip) {
    list.setText(item, lastName + QStringLiteral(", ") + firstName);
    list.setSubItem(item, 1, address);
    list.setSubItem(item, 2, city);
    list.setSubItem(item, 3, state);
    list.setSubItem(item, 4, zip);
}

int addAuthorItem(forms::ListView& list, const ado::Recordset& authors) {
    using ado::textOf;
    const int item = list.add(textOf(authors.Fields(QStringLiteral("au_id")).Value()),
                              textOf(authors.Fields(QStringLiteral("au_lname")).Value()) +
                                  QStringLiteral(", ") +
                                  textOf(authors.Fields(QStringLiteral("au_fname")).Value()));
    list.setSubItem(item, 1, textOf(authors.Fields(QStringLiteral("address")).Value()));
    list.setSubItem(item, 2, textOf(authors.Fields(QStringLiteral("city")).Value()));
    list.setSubItem(item, 3, textOf(authors.Fields(QStringLiteral("state")).Value()));
    list.setSubItem(item, 4, textOf(authors.Fields(QStringLiteral("zip")).Value()));
    return item;
}

void fillAuthorList(forms::ListView& list, ado::Recordset& authors) {
    while (!authors.Eof()) {
        addAuthorItem(list, authors);
        authors.MoveNext();
    }
}

}  // namespace pubs::author_list
