#include "contracts/ado/detail/parameter_value.h"

#include "platform/sql/error.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pubs::ado::detail {

namespace {

const QString kParameterSource = QStringLiteral("ADODB.Parameter");

bool isIntegerType(DataTypeEnum type) {
    return type == adSmallInt || type == adInteger || type == adBigInt;
}

template <class Integer, class Number>
bool fits(Number number) {
    if constexpr (std::is_floating_point_v<Number>)
        // The upper bound as a double is 2^(bits-1), one past the largest value.
        return number >= double(std::numeric_limits<Integer>::min()) &&
               number < -double(std::numeric_limits<Integer>::min());
    else
        return number >= std::numeric_limits<Integer>::min() && number <= std::numeric_limits<Integer>::max();
}

template <class Number>
bool fitsType(Number number, DataTypeEnum type) {
    return type == adSmallInt ? fits<qint16>(number) : type == adInteger ? fits<qint32>(number) : fits<qint64>(number);
}

[[noreturn]] void refuse(const QString& why) {
    throw sql::Error::layer(sql::status::kDataConversion,
                            QStringLiteral("Application uses a value of the wrong type for the current "
                                           "operation: %1.").arg(why),
                            kParameterSource);
}

QString doesNotFit(const QString& number) {
    return QStringLiteral("%1 does not fit the parameter's integer type").arg(number);
}

// A text is a whole number when it is digits with an optional sign, blanks around it aside
// (as a user types it): no fraction, exponent or base, and nothing after the digits.
qint64 wholeNumber(const QString& text, DataTypeEnum type) {
    const QString digits = text.trimmed();
    const qsizetype first = digits.startsWith(u'+') || digits.startsWith(u'-') ? 1 : 0;
    const bool whole = digits.size() > first &&
                       std::all_of(digits.begin() + first, digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!whole)
        refuse(QStringLiteral("'%1' is not a whole number, which the parameter's integer type takes").arg(text));
    bool inRange = false;
    const qint64 number = digits.toLongLong(&inRange);
    if (!inRange || !fitsType(number, type))
        refuse(doesNotFit(digits));
    return number;
}

}  // namespace

QVariant providerValue(const QVariant& value, DataTypeEnum type) {
    const int id = value.metaType().id();
    if (!isIntegerType(type))
        return value;
    if (id == QMetaType::QString)
        return wholeNumber(value.toString(), type);
    if (id != QMetaType::Double && id != QMetaType::Float)
        return value;
    // The default rounding mode rounds to nearest with halves to even, as the provider does.
    const double rounded = std::nearbyint(value.toDouble());
    if (!std::isfinite(rounded) || !fitsType(rounded, type))
        refuse(doesNotFit(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)));
    return qint64(rounded);
}

}  // namespace pubs::ado::detail
