// One client of the reliability test: runs transfers through the program's own TransferFunds on
// the configured database and logs each one, so that the test can tell which committed (see
// platform/sql/testing/worker_process.h).
//
//   transfer_worker --log FILE --first N --seed N --transfers N [--route FROM,TO --cents N]
//                   [--at REGEX [--after N] (--die | --pause MS [--until FILE])]
//
// Each transfer goes between two accounts picked at random (the same one twice included) with
// an amount of $0.01 to $300.00, or from FROM to TO with N cents. --at arms a stop at the
// statements matching REGEX (COMMIT for the commit) from transfer N on: --die ends the process
// there as a kill would, --pause waits, with --until only until FILE exists.
//
// Transfer n is step n of the log, its detail "<from> <to> <cents>"; a transfer rolled back is
// logged failed with the message the window would show. A database that cannot be opened or
// read before the first transfer ends the worker with the message and testing::exitCodeFor().

#include "contracts/ado/connection.h"
#include "contracts/ado/recordset.h"
#include "contracts/connection_text.h"
#include "contracts/settings.h"
#include "funds_transfer/transfer_funds.h"
#include "platform/sql/error.h"
#include "platform/sql/testing/fault_injecting_driver.h"
#include "platform/sql/testing/worker_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace pubs;

namespace {

QList<qint64> allAccounts(ado::Connection& connection) {
    QList<qint64> ids;
    ado::Recordset accounts = connection.Execute(QStringLiteral("SELECT AccountId FROM Accounts"));
    for (; !accounts.Eof(); accounts.MoveNext())
        ids.append(accounts.Fields(0).Value().toLongLong());
    return ids;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const auto option = [](const char* name, const char* value = nullptr) {
        return QCommandLineOption{QLatin1String(name), QLatin1String(name),
                                  value ? QString::fromLatin1(value) : QString()};
    };
    const QCommandLineOption transfers = option("transfers", "N"), route = option("route", "FROM,TO"),
                             fixedCents = option("cents", "N"), at = option("at", "REGEX"),
                             after = option("after", "N"), die = option("die"),
                             pause = option("pause", "MS"), until = option("until", "FILE");
    const testing::WorkerCommandLine parser(
        app, {transfers, route, fixedCents, at, after, die, pause, until});
    testing::WorkLog log(parser.log());

    // The configured database, reached through the fault-injecting driver for the stops.
    auto faults = std::make_shared<testing::Faults>();
    const sql::ConnectInfo real = settings::configuredConnectInfo();
    sql::registerProvider(testing::FaultInjectingDriver::kProvider,
                          [faults, real](const sql::ConnectInfo&) {
                              return std::make_unique<testing::FaultInjectingDriver>(
                                  sql::openDriver(real), faults);
                          });
    sql::ConnectInfo viaFaults = real;
    viaFaults.provider = testing::FaultInjectingDriver::kProvider;

    try {
        ado::Connection connection;
        connection.Open(connection_text::build(viaFaults));
        const QList<qint64> accounts = allAccounts(connection);
        const QStringList fixedRoute = parser.value(route).split(u',', Qt::SkipEmptyParts);

        QRandomGenerator random(parser.seed());
        const int count = parser.value(transfers).toInt();
        const int stopFrom = parser.isSet(after) ? parser.value(after).toInt() : 0;
        for (int i = 0; i < count; ++i) {
            if (i == stopFrom && parser.isSet(at)) {
                const int pauseMs = parser.value(pause).toInt();
                const bool end = parser.isSet(die);
                const QString go = parser.value(until);
                faults->interceptStatements(QRegularExpression(parser.value(at)), [end, pauseMs, go] {
                    if (end)
                        std::raise(SIGKILL);
                    QElapsedTimer paused;
                    paused.start();
                    while (paused.elapsed() < pauseMs && (go.isEmpty() || !QFileInfo::exists(go)))
                        QThread::msleep(10);
                });
            }
            const auto pick = [&] { return accounts[random.bounded(int(accounts.size()))]; };
            const qint64 from = fixedRoute.size() == 2 ? fixedRoute[0].toLongLong() : pick();
            const qint64 to = fixedRoute.size() == 2 ? fixedRoute[1].toLongLong() : pick();
            const qint64 cents = parser.isSet(fixedCents) ? parser.value(fixedCents).toLongLong()
                                                          : 1 + random.bounded(30000);
            const qint64 step = parser.first() + i;
            log.begin(step, {QString::number(from), QString::number(to), QString::number(cents)});
            const funds_transfer::TransferOutcome outcome =
                funds_transfer::TransferFunds(connection, from, to, sql::Currency::fromCents(cents));
            if (outcome.committed)
                log.committed(step);
            else
                log.failed(step, outcome.message);
        }
    } catch (const sql::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return testing::exitCodeFor(error);
    }
    return 0;
}
