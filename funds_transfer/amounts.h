#pragma once

#include "platform/sql/currency.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace pubs::funds_transfer {

// The amount in a masked amount box, read from its masked text ("12 .5 "): its digits and
// decimal point with the places left empty (blanks) skipped; a box with no digit is 0. nullopt
// for a text with anything else in it (a sign, a second decimal point) and for a fraction of a
// cent.
std::optional<sql::Currency> typedAmount(const QString& maskedText);

// An amount in the format "$0.00": a dollar sign, at least one digit before the point and two
// after it, rounded halves away from zero, no thousands separators. A negative amount has its
// minus sign in front: -$5.00.
QString dollars(sql::Currency amount);

// A balance read from the database; throws sql::Error when the value is not an exact amount of
// money (a database that keeps it in another form), so that no other reading of it is guessed.
sql::Currency moneyOf(const QVariant& value);

}  // namespace pubs::funds_transfer
