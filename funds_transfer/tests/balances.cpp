/*
 * Keeps balances as whole cents by account, read from the database or changed by replaying logged
 * transfers, so that comparisons are exact.
 */
#include "funds_transfer/tests/balances.h"

#include "platform/sql/currency.h"
#include "platform/sql/testing/test_database.h"

namespace pubs::balances {

Balances read(const testing::TestDatabase& db) {
    Balances result;
    for (const QVariantList& row : db.query(QStringLiteral("SELECT AccountId, Balance FROM Accounts")))
        result.insert(row[0].toLongLong(), *row[1].value<sql::Currency>().cents());
    return result;
}

qint64 total(const Balances& balances) {
    qint64 sum = 0;
    for (const qint64 cents : balances)
        sum += cents;
    return sum;
}

void apply(Balances& balances, const QStringList& transfer) {
    const qint64 cents = transfer.value(2).toLongLong();
    // Debit, then credit: a transfer from an account to itself leaves it as it was.
    balances[transfer.value(0).toLongLong()] -= cents;
    balances[transfer.value(1).toLongLong()] += cents;
}

}  // namespace pubs::balances
