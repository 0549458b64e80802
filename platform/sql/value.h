#pragma once

#include <QByteArrayView>
#include <QStringDecoder>
#include <QVariant>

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

}  // namespace pubs::sql
