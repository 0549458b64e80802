#pragma once

#include "platform/sql/value.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace pubs::sql {

// An exact amount of money: a whole number of ten-thousandths in 64 bits, as the object
// model's currency type holds it, so that 0.10 + 0.20 is 0.30 and never a binary fraction
// near it. The range is about ±922 trillion; arithmetic that would leave it throws Error
// ("Overflow") instead of wrapping.
//
//   const Currency amount = *Currency::parse(u"12.50");
//   (amount + *Currency::parse(u"0.005")).toString(2)    // "12.51": halves away from zero
//   QVariant::fromValue(amount).toString()               // "12.5"
//
// A Currency travels in a Value (QVariant) through fields and parameters; the drivers bind it
// exactly and read money columns as one.
class Currency {
public:
    static constexpr qint64 kUnitsPerWhole = 10000;
    static constexpr int kPlaces = 4;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(qint64 units) {
        Currency amount;
        amount.units_ = units;
        return amount;
    }
    static Currency fromCents(qint64 cents);
    static Currency fromWhole(qint64 whole);

    // A plain decimal: an optional '-', digits, and at most four decimals after a '.'
    // ("12", "-0.5", ".25", "7."). Nothing else: no blanks, exponent, '+' or group separators.
    // nullopt for any other text and for an amount outside the range.
    static std::optional<Currency> parse(QStringView text);
    // A value taken as an amount: a Currency, an integer (whole units) or a text that parse()
    // reads. nullopt for anything else, a double among them: it holds a binary fraction.
    static std::optional<Currency> fromValue(const Value& value);

    constexpr qint64 units() const { return units_; }
    // The amount in whole cents; nullopt when it has a fraction of a cent.
    std::optional<qint64> cents() const;
    // Rounded to `places` decimals (0 to 4), halves away from zero.
    Currency rounded(int places) const;
    // The amount rounded to `places` decimals and written with exactly that many, a '-' before a
    // negative amount, no group separators: toString(2) of 1234.5 is "1234.50".
    QString toString(int places) const;
    // The shortest exact text: "1234.5", "-0.0001", "12".
    QString toString() const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    qint64 units_ = 0;
};

}  // namespace pubs::sql
