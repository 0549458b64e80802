// A stored form is a text file a user may have edited. The reader must give a form that keeps
// the promises of its format or refuse the file with the line at fault, and every placed
// control's saved properties must become a property bag.
#include "platform/forms/stored_form.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

using pubs::forms::StoredControl;
using pubs::forms::StoredForm;

// Names unique, tab indexes unique, every binding to a data control of the form.
bool keepsItsPromises(const StoredForm& form) {
    QSet<QString> names;
    QSet<int> tabIndexes;
    for (const StoredControl& control : form.controls) {
        if (control.name.isEmpty() || names.contains(control.name.toLower()))
            return false;
        names.insert(control.name.toLower());
        if (control.tabIndex) {
            if (tabIndexes.contains(*control.tabIndex))
                return false;
            tabIndexes.insert(*control.tabIndex);
        }
    }
    for (const StoredControl& control : form.controls) {
        if (control.dataSource.isEmpty())
            continue;
        const auto source = std::find_if(form.controls.begin(), form.controls.end(), [&](const StoredControl& c) {
            return c.name.compare(control.dataSource, Qt::CaseInsensitive) == 0;
        });
        if (source == form.controls.end() || source->kind != StoredControl::Kind::Data)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    StoredForm form;
    try {
        form = pubs::forms::readStoredForm(text);
    } catch (const pubs::forms::StoredFormError& error) {
        if (error.message().isEmpty() || error.line() < 0 || error.line() > text.count('\n') + 1)
            std::abort();
        return 0;
    }
    if (!keepsItsPromises(form))
        std::abort();
    for (const StoredControl& control : form.controls)
        if (control.kind == StoredControl::Kind::Control &&
            pubs::forms::propertyBagOf(control)->names().size() != control.properties.size())
            std::abort();
    return 0;
}
