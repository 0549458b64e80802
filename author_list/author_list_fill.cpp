#include "author_list/author_list_fill.h"

#include "contracts/ado/variant_text.h"

#include <QCoreApplication>
#include <QStringBuilder>

#include <string_view>

namespace pubs::author_list {

void addAuthorColumns(forms::ListView& list) {
    list.addColumn(QCoreApplication::translate("pubs::author_list::frmAuthors", "Name"), 2000);
    list.addColumn(QCoreApplication::translate("pubs::author_list::frmAuthors", "Address"), 2000);
    list.addColumn(QCoreApplication::translate("pubs::author_list::frmAuthors", "City"), 1440);
    list.addColumn(QCoreApplication::translate("pubs::author_list::frmAuthors", "State"), 500);
    list.addColumn(QCoreApplication::translate("pubs::author_list::frmAuthors", "Zip"), 700);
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
        : fields{authors.Fields(QStringLiteral("au_id")), authors.Fields(QStringLiteral("au_lname")),
                 authors.Fields(QStringLiteral("au_fname")), authors.Fields(QStringLiteral("address")),
                 authors.Fields(QStringLiteral("city")), authors.Fields(QStringLiteral("state")),
                 authors.Fields(QStringLiteral("zip"))},
          texts(fields) {}

    int addItem(forms::ListView& list) {
        // A row of texts the engine holds as UTF-8 goes into the list as it is, read in one
        // call and with no text object per value; any other row (a NULL, say) takes the way
        // through the values.
        std::string_view bytes[kFields];
        if (!texts.read(bytes))
            return addItemFromValues(list);
        return list.addUtf8(bytes[0], {bytes[1], ", ", bytes[2]}, {bytes[3], bytes[4], bytes[5], bytes[6]});
    }

    // au_id, au_lname, au_fname, address, city, state, zip
    static constexpr std::size_t kFields = 7;
    const ado::Field fields[kFields];
    const ado::FieldTexts texts;

private:
    int addItemFromValues(forms::ListView& list) const {
        using ado::textOf;
        const auto text = [this](int field) { return textOf(fields[field].Value()); };
        // The item and its four sub-items in one call, and one allocation for the joined name
        // (QStringBuilder), not one per part.
        return list.add(text(0), text(1) % QLatin1String(", ") % text(2),
                        {text(3), text(4), text(5), text(6)});
    }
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
    // The keys are checked once, at the end.
    forms::ListFill fill(list);
    while (!authors.Eof()) {
        fields.addItem(list);
        authors.MoveNext();
    }
    fill.finish();
}

}  // namespace pubs::author_list
