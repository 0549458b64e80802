#pragma once

#include <QVariant>

namespace pubs::sql {

// A column or parameter value. NULL is the invalid QVariant, so it stays distinct from an
// empty text; texts are QString, integers qint64, Booleans bool, money a Currency
// (currency.h), other exact decimals a QString of digits with a '.'. A parameter of type
// ParamType::Decimal takes a Currency or such a text, and never a double.
using Value = QVariant;

inline Value nullValue() { return {}; }
inline bool isNull(const Value& value) { return !value.isValid(); }

enum class ParamType { Unknown, Text, Integer, Boolean, Double, Decimal, Blob };

enum class ParamDirection { Input = 1, Output = 2, InputOutput = 3, ReturnValue = 4 };

}  // namespace pubs::sql
