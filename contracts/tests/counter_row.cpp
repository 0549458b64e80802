/*
 * Keeps one shared number in a one-row table. The test makes and reads it directly through the
 * test database, while each writer raises it through a command and a recordset on its own
 * connection.
 */
#include "contracts/tests/counter_row.h"

#include "contracts/ado/command.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "platform/sql/testing/test_database.h"

namespace pubs::counter_row {

void create(const testing::TestDatabase& db) {
    db.execute(QStringLiteral("create table counters (id integer primary key, n integer not null)"));
    db.execute(QStringLiteral("insert into counters (id, n) values (1, 0)"));
}

qint64 value(const testing::TestDatabase& db) {
    return db.query(QStringLiteral("select n from counters where id = 1"))[0][0].toLongLong();
}

void increment(ado::Connection& connection) {
    ado::Command select;
    select.SetActiveConnection(connection);
    select.SetCommandText(QStringLiteral("select id, n from counters where id = ?"));
    select.Parameters().Append(select.CreateParameter({}, ado::adInteger, ado::adParamInput, 0, 1));
    ado::Recordset counter;
    counter.Open(select, ado::adOpenKeyset, ado::adLockOptimistic);
    ado::Field n = counter.Fields(QStringLiteral("n"));
    // The sum is made here from the value read, not by the server, so Update must notice a writer
    // that committed in between.
    n.SetValue(n.Value().toLongLong() + 1);
    counter.Update();
    counter.Close();
}

}  // namespace pubs::counter_row
