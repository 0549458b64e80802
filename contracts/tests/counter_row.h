#pragma once

#include <QtGlobal>

namespace pubs::ado {
class Connection;
}
namespace pubs::testing {
class TestDatabase;
}

// The counter row that writers in several processes increment at once, each through an
// optimistic keyset recordset as Quillbench writes an author: when no increment is lost or
// counted twice, the row holds the number of increments that committed.
namespace pubs::counter_row {

// Makes the table `counters` with its one row, at 0, in the test's database.
void create(const testing::TestDatabase& db);
// What the row holds now.
qint64 value(const testing::TestDatabase& db);

// Reads the row, sets its value plus one and calls Update on `connection`; throws sql::Error
// when the read or the optimistic Update is refused.
void increment(ado::Connection& connection);

}  // namespace pubs::counter_row
