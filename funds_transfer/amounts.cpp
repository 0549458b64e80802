/*
 * Reads typed text and database values into exact Currency amounts and writes amounts as dollar
 * text. Bad typed text comes back as nullopt for the caller to report; a database value of another
 * type throws.
 */
#include "funds_transfer/amounts.h"

#include "platform/sql/error.h"

#include <QCoreApplication>

namespace pubs::funds_transfer {

std::optional<sql::Currency> typedAmount(const QString& maskedText) {
    QString digits = maskedText;
    digits.remove(u' ');
    // A box left empty, "   .  ", comes down to a lone "." once its blanks are gone.
    if (digits.isEmpty() || digits == QStringLiteral("."))
        return sql::Currency();
    const std::optional<sql::Currency> amount = sql::Currency::parse(digits);
    // Money moves in whole cents, as the confirmation shows it and the accounts keep it; a sign
    // is refused even before a zero.
    if (!amount || digits.startsWith(u'-') || !amount->cents())
        return std::nullopt;
    return amount;
}

QString dollars(sql::Currency amount) {
    // Rounded before the sign is looked at, so -0.004 becomes zero and reads $0.00, not -$0.00.
    const sql::Currency cents = amount.rounded(2);
    return cents < sql::Currency() ? QStringLiteral("-$") + (-cents).toString(2)
                                   : u'$' + cents.toString(2);
}

sql::Currency moneyOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<sql::Currency>())
        throw sql::Error::layer(
            sql::status::kFail,
            QCoreApplication::translate("pubs::funds_transfer::frmMain",
                                        "The balance '%1' is not an exact amount of money.")
                .arg(value.toString()),
            QStringLiteral("Transaction"));
    return value.value<sql::Currency>();
}

}  // namespace pubs::funds_transfer
