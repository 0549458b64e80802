/*
 * Does exact money arithmetic on whole ten-thousandths held in a 64-bit integer. Amounts are built
 * from cents, whole units, text or a QVariant, and are given back as cents or text. Products, sums
 * and differences use overflow-checked builtins and throw the "Overflow" error, and rounding does
 * so through the same product check; parse() reports bad or oversized text as nullopt instead. A
 * conversion from a QVariant to text is registered during static initialization.
 */
#include "platform/sql/currency.h"

#include "platform/sql/error.h"

#include <QMetaType>

#include <limits>

namespace pubs::sql {

namespace {

// The number the object model reports for an arithmetic overflow.
constexpr qint32 kOverflow = static_cast<qint32>(0x800A0006);

[[noreturn]] void throwOverflow() {
    throw Error::layer(kOverflow, QStringLiteral("Overflow"), QStringLiteral("Currency"));
}

qint64 checkedProduct(qint64 a, qint64 b) {
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        throwOverflow();
    return product;
}

constexpr qint64 powerOfTen(int exponent) {
    qint64 result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// A QVariant holding a Currency turns into its text and back, so that a field shown as text
// (and a text bound as a parameter) needs no special case.
[[maybe_unused]] const bool kConvertersRegistered = [] {
    // The flag exists so that this runs before main(); the cast picks the toString() without
    // arguments, since the name is overloaded.
    QMetaType::registerConverter<Currency, QString>(
        static_cast<QString (Currency::*)() const>(&Currency::toString));
    return true;
}();

}  // namespace

Currency Currency::fromCents(qint64 cents) {
    return fromUnits(checkedProduct(cents, kUnitsPerWhole / 100));
}

Currency Currency::fromWhole(qint64 whole) {
    return fromUnits(checkedProduct(whole, kUnitsPerWhole));
}

// "12.5" is gathered as -125 with one decimal; the three places still missing scale it to -125000,
// and the sign is turned at the end.
std::optional<Currency> Currency::parse(QStringView text) {
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    qint64 units = 0;
    int digits = 0;
    int decimals = -1;  // -1 until the point is seen
    for (const QChar c : text) {
        // A second point falls through to the digit test and is refused there; the same test
        // refuses a fifth decimal, even a zero.
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9' || decimals == kPlaces)
            return std::nullopt;
        // Accumulated as a negative number, which reaches one further than a positive one.
        if (__builtin_mul_overflow(units, 10, &units) ||
            __builtin_sub_overflow(units, c.unicode() - u'0', &units))
            return std::nullopt;
        ++digits;
        if (decimals >= 0)
            ++decimals;
    }
    // Refuses "", "-" and ".", which pass the loop without a digit.
    if (digits == 0)
        return std::nullopt;
    if (__builtin_mul_overflow(units, powerOfTen(kPlaces - qMax(decimals, 0)), &units))
        return std::nullopt;
    if (!negative) {
        if (units == std::numeric_limits<qint64>::min())
            return std::nullopt;
        units = -units;
    }
    return fromUnits(units);
}

std::optional<Currency> Currency::fromValue(const Value& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return fromWhole(value.toLongLong());
    case QMetaType::QString:
        return parse(*static_cast<const QString*>(value.constData()));
    default:
        if (value.metaType() == QMetaType::fromType<Currency>())
            return *static_cast<const Currency*>(value.constData());
        return std::nullopt;
    }
}

std::optional<qint64> Currency::cents() const {
    constexpr qint64 kUnitsPerCent = kUnitsPerWhole / 100;
    if (units_ % kUnitsPerCent != 0)
        return std::nullopt;
    return units_ / kUnitsPerCent;
}

Currency Currency::rounded(int places) const {
    // 12.505 to 2 places: 125050 units with a step of 100 give whole 1250 and rest 50; 50 >= 100 -
    // 50 lifts whole to 1251, so 12.51. A negative amount has a negative rest and takes the second
    // branch. Rounding away from zero near the limit can overflow and throws.
    const qint64 step = powerOfTen(kPlaces - qBound(0, places, kPlaces));
    qint64 whole = units_ / step;
    const qint64 rest = units_ % step;  // takes the sign of units_
    if (rest >= step - rest)
        ++whole;
    else if (-rest >= step + rest)
        --whole;
    return fromUnits(checkedProduct(whole, step));
}

QString Currency::toString(int places) const {
    places = qBound(0, places, kPlaces);
    const qint64 units = rounded(places).units_;
    // Digits of the magnitude, taken from the negative side so the lowest amount has one too.
    const qint64 negativeMagnitude = units > 0 ? -units : units;
    QString digits = QString::number(negativeMagnitude).sliced(negativeMagnitude < 0 ? 1 : 0);
    // Pads to five digits so that one stands before the point: 5 units become "00005", hence
    // "0.0005".
    if (digits.size() <= kPlaces)
        digits = QString(kPlaces + 1 - digits.size(), u'0') + digits;
    QString text = digits.first(digits.size() - kPlaces);
    if (places > 0)
        text += u'.' + digits.sliced(digits.size() - kPlaces, places);
    return units < 0 ? u'-' + text : text;
}

QString Currency::toString() const {
    int places = kPlaces;
    // Drops trailing zeros: 125000 units go from four places to one, "12.5". Just zeros are cut,
    // so the rounding in toString(int) changes nothing.
    for (qint64 units = units_; places > 0 && units % 10 == 0; units /= 10)
        --places;
    return toString(places);
}

Currency Currency::operator+(Currency other) const {
    qint64 sum = 0;
    if (__builtin_add_overflow(units_, other.units_, &sum))
        throwOverflow();
    return fromUnits(sum);
}

Currency Currency::operator-(Currency other) const {
    qint64 difference = 0;
    if (__builtin_sub_overflow(units_, other.units_, &difference))
        throwOverflow();
    return fromUnits(difference);
}

Currency Currency::operator-() const {
    // Subtracting from zero goes through the overflow check: the lowest 64-bit amount has no
    // positive counterpart and throws.
    return Currency() - *this;
}

}  // namespace pubs::sql
