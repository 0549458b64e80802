#pragma once

#include "contracts/ado/connection.h"
#include "platform/sql/currency.h"

#include <QString>
#include <QVariant>

namespace pubs::funds_transfer {

// What a transfer came to: committed, or rolled back with the message that says why.
struct TransferOutcome {
    bool committed = false;
    QString message;
};

// Moves `amount` from the account `sourceId` to the account `destinationId` in one transaction
// on `connection`, which has none running:
//
//   1. one UPDATE debits the source only where its balance covers the amount, so the test and
//      the change are one step on the server; no row changed means "Insufficient funds." (a
//      balance below the amount, or a source account that is gone);
//   2. a dynamic, pessimistically locked recordset over the destination's row credits it; a
//      destination that is gone leaves no row to set, which fails;
//   3. both commit together.
//
// The same amount is bound for the test, the debit and the credit. When anything fails the
// transaction is rolled back and the message holds one line per provider message ("number -
// description", CR LF), or the failure's own when the provider gave none. Nothing is retried.
TransferOutcome TransferFunds(ado::Connection& connection, const QVariant& sourceId,
                              const QVariant& destinationId, sql::Currency amount);

}  // namespace pubs::funds_transfer
