// Time from a program's start to its first painted window: Penroll with the sample data against
// a minimal Qt window, both started as processes in the same run and ended by the suite's
// PUBS_EXIT_AFTER_FIRST_PAINT switch. Prints the best and the median times and their ratios.
//
//   bench_startup [runs]     (default 20)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double runOnce(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end cleanly: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString penroll = bin.filePath(QStringLiteral("penroll"));
    const QString minimal = bin.filePath(QStringLiteral("bench_minimal_window"));

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PUBS_SUITE_HOME"), home.path());

    // The first start creates the embedded database with its sample data; it is not timed.
    runOnce(penroll, environment);
    runOnce(minimal, environment);

    QList<double> penrollTimes;
    QList<double> minimalTimes;
    for (int i = 0; i < runs; ++i) {
        minimalTimes.append(runOnce(minimal, environment));
        penrollTimes.append(runOnce(penroll, environment));
    }
    const double p = median(penrollTimes);
    const double m = median(minimalTimes);
    const double pBest = *std::min_element(penrollTimes.begin(), penrollTimes.end());
    const double mBest = *std::min_element(minimalTimes.begin(), minimalTimes.end());
    std::printf("runs: %d\n", runs);
    std::printf("minimal Qt window, start to first paint: %7.1f ms median, %7.1f ms best\n", m, mBest);
    std::printf("Penroll with the sample data:            %7.1f ms median, %7.1f ms best\n", p, pBest);
    // The best runs are the least disturbed by the rest of the machine; the medians show the
    // spread a user meets.
    std::printf("Penroll / minimal: %.2f of the best runs, %.2f of the medians  (target at most 1.2)\n",
                pBest / mBest, p / m);
    return 0;
}
