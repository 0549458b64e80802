#include "author_list/author_list_fill.h"

#include "contracts/ado/variant_text.h"

#include <QStringBuilder>

#include <string>
#include <string_view>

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

namespace {

// The columns of the list, looked up by name once per recordset rather than once per row; a
// Field follows its recordset's current row.
struct AuthorFields {
    explicit AuthorFields(const ado::Recordset& authors)
        : id(authors.Fields(QStringLiteral("au_id"))),
          lastName(authors.Fields(QStringLiteral("au_lname"))),
          firstName(authors.Fields(QStringLiteral("au_fname"))),
          address(authors.Fields(QStringLiteral("address"))),
          city(authors.Fields(QStringLiteral("city"))),
          state(authors.Fields(QStringLiteral("state"))),
          zip(authors.Fields(QStringLiteral("zip"))) {}

    int addItem(forms::ListView& list) {
        // A row of texts the engine holds as UTF-8 goes into the list as it is, with no text
        // object per value; any other row (a NULL, say) takes the way through the values.
        const ado::Field* fields[] = {&id, &lastName, &firstName, &address, &city, &state, &zip};
        std::string_view bytes[std::size(fields)];
        for (std::size_t i = 0; i < std::size(fields); ++i)
            if (!fields[i]->textBytes(&bytes[i]))
                return addItemFromValues(list);
        name_.assign(bytes[1]).append(", ").append(bytes[2]);
        return list.addUtf8(bytes[0], name_, {bytes[3], bytes[4], bytes[5], bytes[6]});
    }

    ado::Field id, lastName, firstName, address, city, state, zip;

private:
    int addItemFromValues(forms::ListView& list) const {
        using ado::textOf;
        // The item and its four sub-items in one call, and one allocation for the joined name
        // (QStringBuilder), not one per part.
        return list.add(textOf(id.Value()),
                        textOf(lastName.Value()) % QLatin1String(", ") % textOf(firstName.Value()),
                        {textOf(address.Value()), textOf(city.Value()), textOf(state.Value()),
                         textOf(zip.Value())});
    }

    std::string name_;  // the joined name, its buffer kept from row to row
};

}  // namespace

int addAuthorItem(forms::ListView& list, const ado::Recordset& authors) {
    AuthorFields fields(authors);
    return fields.addItem(list);
}

void fillAuthorList(forms::ListView& list, ado::Recordset& authors) {
    if (authors.Eof())
        return;
    AuthorFields fields(authors);
    while (!authors.Eof()) {
        fields.addItem(list);
        authors.MoveNext();
    }
}

}  // namespace pubs::author_list
