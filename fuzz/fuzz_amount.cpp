// Amounts of money are typed by users into Transaction's amount box and read from settings and
// databases as text. The parser must take exactly the plain decimals its contract names, with
// the value a reading digit by digit in wider arithmetic gives, and what it writes must read
// back as the same amount.
#include "funds_transfer/amounts.h"
#include "platform/sql/currency.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

using pubs::sql::Currency;

// The contract of Currency::parse read independently: an optional '-', ASCII digits with at
// most one '.', at most four digits after it, at least one digit, within 64 bits of units.
std::optional<qint64> referenceUnits(QStringView text) {
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    __int128 units = 0;
    int digits = 0, decimals = -1;
    for (const QChar c : text) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else if (c >= u'0' && c <= u'9' && decimals < Currency::kPlaces) {
            // Past any 64-bit amount it only has to stay past it.
            if (units < (__int128(1) << 100))
                units = units * 10 + (c.unicode() - u'0');
            ++digits;
            decimals += decimals >= 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    for (int place = std::max(decimals, 0); place < Currency::kPlaces; ++place)
        units *= 10;
    if (negative)
        units = -units;
    if (units < std::numeric_limits<qint64>::min() || units > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(units);
}

void checkWritten(Currency amount) {
    if (Currency::parse(amount.toString()) != amount || Currency::parse(amount.toString(4)) != amount)
        std::abort();
    const Currency cents = amount.rounded(2);
    if (Currency::parse(amount.toString(2)) != cents)
        std::abort();
    // "$0.00" or "-$0.00", reading back as the amount in cents.
    const QString shown = pubs::funds_transfer::dollars(amount);
    const bool negative = shown.startsWith(u'-');
    const QStringView number = QStringView(shown).sliced(negative ? 2 : 1);
    if (shown[negative ? 1 : 0] != u'$' || number.size() < 4 || number[number.size() - 3] != u'.' ||
        Currency::parse(number) != (negative ? -cents : cents))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Currency> parsed = Currency::parse(text);
    const std::optional<qint64> expected = referenceUnits(text);
    if (parsed.has_value() != expected.has_value() || (parsed && parsed->units() != *expected))
        std::abort();
    if (parsed)
        checkWritten(*parsed);

    // The amount box: digits, blanks for empty places and one point; an amount of whole cents.
    const std::optional<Currency> typed = pubs::funds_transfer::typedAmount(text);
    if (typed) {
        bool plain = true;
        for (const QChar c : text)
            plain = plain && ((c >= u'0' && c <= u'9') || c == u' ' || c == u'.');
        if (!plain || *typed < Currency() || !typed->cents())
            std::abort();
        checkWritten(*typed);
    }
    return 0;
}
