#pragma once

#include <QVariant>

namespace pubs::sql {

// A column or parameter value. NULL is the invalid QVariant, so it stays distinct from an
// empty text; texts are QString, integers qint64, Booleans bool, exact decimals (money) a
// QString of digits with a '.' tagged by ParamType::Decimal when bound.
using Value = QVariant;

inline Value nullValue() { return {}; }
inline bool isNull(const Value& value) { return !value.isValid(); }

enum class ParamType { Unknown, Text, Integer, Boolean, Double, Decimal, Blob };

enum class ParamDirection { Input = 1, Output = 2, InputOutput = 3, ReturnValue = 4 };

// `value` as a parameter of `type` holds it: an output value read from a column of another
// type (a Boolean from an integer 0 or 1). NULL stays NULL; Unknown keeps the value as it is.
inline Value valueAs(const Value& value, ParamType type) {
    if (isNull(value))
        return value;
    switch (type) {
    case ParamType::Boolean:
        return value.toLongLong() != 0 || value.toBool();
    case ParamType::Integer:
        return value.toLongLong();
    case ParamType::Double:
        return value.toDouble();
    case ParamType::Text:
    case ParamType::Decimal:
        return value.toString();
    case ParamType::Blob:
        return value.toByteArray();
    case ParamType::Unknown:
        break;
    }
    return value;
}

}  // namespace pubs::sql
