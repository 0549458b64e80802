#pragma once

#include <QString>
#include <QVariant>

namespace pubs::ado {

// A field value as the text a window shows: NULL as an empty text, Booleans as "True" or
// "False", numbers in their plain decimal form.
QString textOf(const QVariant& value);

}  // namespace pubs::ado
