// One writer of the concurrency test (tst_concurrent_writers.cpp): increments the counter row
// (counter_row.h) on the configured database, and logs each attempt (see
// platform/sql/testing/worker_process.h).
//
//   concurrent_writer --log FILE --first N --seed N --increments K
//   concurrent_writer --log FILE --first N --seed N --hold MS
//
// An increment reads the counter's row, sets its value plus one and calls Update; it is logged
// committed, or failed with the message when Update or the read is refused, and then tried
// again, until K increments have committed. --hold instead takes the database's write lock in
// a transaction, logs its one step committed once it has it, keeps it MS milliseconds and
// rolls back.

#include "contracts/ado/connection.h"
#include "contracts/ado/error_text.h"
#include "contracts/settings.h"
#include "contracts/tests/counter_row.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/worker_process.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace pubs;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QCommandLineOption increments(QStringLiteral("increments"), QStringLiteral("Increments to make."),
                                        QStringLiteral("K"));
    const QCommandLineOption hold(QStringLiteral("hold"), QStringLiteral("Hold the write lock instead."),
                                  QStringLiteral("MS"));
    const testing::WorkerCommandLine arguments(app, {increments, hold});
    testing::WorkLog log(arguments.log());
    ado::Connection connection;
    try {
        settings::openConfiguredConnection(connection);
    } catch (const sql::Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(ado::errorLines(connection, error)));
        return 1;
    }
    qint64 n = arguments.first();
    if (arguments.isSet(hold)) {
        log.begin(n, {QStringLiteral("hold")});
        connection.BeginTrans();
        log.committed(n);
        QThread::msleep(arguments.value(hold).toInt());
        connection.RollbackTrans();
        return 0;
    }
    const int count = arguments.value(increments).toInt();
    // A bound on the attempts, so that a writer refused every time still ends.
    for (int done = 0, attempts = 0; done < count && attempts < 100 * count; ++n, ++attempts) {
        log.begin(n, {QStringLiteral("increment")});
        try {
            counter_row::increment(connection);
            log.committed(n);
            ++done;
        } catch (const sql::Error& error) {
            log.failed(n, ado::errorLines(connection, error));
        }
    }
    return 0;
}
