// Time from a program's start to its first painted window: Penroll with the sample data against
// two baselines, all started as processes in interleaved rounds of one run and ended at their
// first paint (Penroll by the suite's PUBS_EXIT_AFTER_FIRST_PAINT switch): a plain Qt program
// painting one window with a line of text, and a window that reads the same authors with the
// SQLite C API and paints the texts Penroll shows first as plain texts (the least a program does
// to show them). Neither baseline links a library of the suite. Prints each one's median time
// with min and max, and the ratios taken round by round.
//
// Wall-clock times wander with the rest of the machine; for a figure that repeats, count the
// instructions of one start of each under valgrind --tool=callgrind (see docs/benchmarks.md).
//
//   bench_startup [rounds]     (default 20)

#include "bench/common/rounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double runOnce(const QString& program, const QProcessEnvironment& environment,
               const QStringList& arguments = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end cleanly: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString penroll = bin.filePath(QStringLiteral("penroll"));
    const QString minimal = bin.filePath(QStringLiteral("bench_minimal_window"));
    const QString paintedRows = bin.filePath(QStringLiteral("bench_painted_rows"));

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PUBS_SUITE_HOME"), home.path());

    // The first start creates the embedded database with its sample data; it is not timed.
    runOnce(penroll, environment);
    runOnce(minimal, environment);
    const QStringList database{QDir(home.path()).filePath(QStringLiteral("pubs.db"))};

    bench::Rounds r;
    const int minimalWindow = r.add("plain Qt window, start to first paint",
                                    [&] { return runOnce(minimal, environment); });
    const int rowsWindow = r.add("C read and plain texts painted",
                                 [&] { return runOnce(paintedRows, environment, database); });
    const int penrollWindow = r.add("Penroll with the sample data", [&] { return runOnce(penroll, environment); });
    r.run(rounds);

    std::printf("rounds: %d (median [min .. max])\n", rounds);
    r.printTimes(true);
    std::printf("ratios, round by round:\n");
    r.printRatio(penrollWindow, minimalWindow, 1.2, "Penroll / plain Qt window");
    r.printRatio(penrollWindow, rowsWindow, 0, "Penroll / C read and plain texts painted");
    return 0;
}
