#pragma once

#include <QByteArrayView>
#include <QStringDecoder>
#include <QVariant>

#include <optional>
#include <string_view>

namespace pubs::sql {

// A column or parameter value. NULL is the invalid QVariant, so it stays distinct from an
// empty text; texts are QString, integers qint64, Booleans bool, money a Currency
// (currency.h), other exact decimals a QString of digits with a '.'. A parameter of type
// ParamType::Decimal takes a Currency or such a text, and never a double.
using Value = QVariant;

inline Value nullValue() { return {}; }
inline bool isNull(const Value& value) { return !value.isValid(); }

// UTF-8 text of a value as the text it stands for. QString::fromUtf8 drops a leading U+FEFF
// as a byte-order mark, but in a stored value it is a character like any other.
inline QString textFromUtf8(QByteArrayView bytes) {
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xEF)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

enum class ParamType { Unknown, Text, Integer, Boolean, Double, Decimal, Blob };

enum class ParamDirection { Input = 1, Output = 2, InputOutput = 3, ReturnValue = 4 };

// An input value for a marker, with the type it is bound as. A text can come as the UTF-8
// bytes it was read in instead (`value` then null), which a driver that binds UTF-8 binds
// without making a text object of them; the bytes outlive the run of the statement.
struct BoundValue {
    Value value;
    ParamType type = ParamType::Unknown;
    std::optional<std::string_view> utf8;

    // The value as a Value, a text of the bytes made when it came as them.
    Value asValue() const {
        return utf8 ? Value(textFromUtf8(QByteArrayView(utf8->data(), qsizetype(utf8->size())))) : value;
    }
};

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
