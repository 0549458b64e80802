#pragma once

#include <QString>
#include <QVariant>

namespace pubs::ado {

// A field value as the text a window shows: NULL as an empty text, Booleans as "True" or
// "False", numbers in their plain decimal form.
QString textOf(const QVariant& value);
// The same, taking the text out of a value that is not needed any more.
QString textOf(QVariant&& value);

}  // namespace pubs::ado
