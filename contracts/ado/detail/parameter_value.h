#pragma once

#include "contracts/ado/constants.h"

#include <QVariant>

namespace pubs::ado::detail {

// `value` converted to a parameter of `type` as the provider converts what a program hands
// it: a double or float given to an integer type rounds to the nearest integer (a half to
// the even one) and must fit the type (16, 32 or 64 bits); a text given to an integer type must
// be a whole number (digits, an optional sign, blanks around them) that fits it. Other values
// pass as they are; the engine converts them. Throws sql::Error (kDataConversion) for a value
// that is no such number or does not fit, before anything reaches the engine.
QVariant providerValue(const QVariant& value, DataTypeEnum type);

}  // namespace pubs::ado::detail
