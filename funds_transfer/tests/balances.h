#pragma once

#include <QMap>
#include <QStringList>

namespace pubs::testing {
class TestDatabase;
}

// The bank of the tests that run Transaction's transfers in several processes at once: what
// the accounts hold, and what the transfers that committed make of it.
namespace pubs::balances {

using Balances = QMap<qint64, qint64>;  // cents by account

Balances read(const testing::TestDatabase& db);
qint64 total(const Balances& balances);

// Moves a transfer's amount as its worker logs it: "<from> <to> <cents>".
void apply(Balances& balances, const QStringList& transfer);

}  // namespace pubs::balances
