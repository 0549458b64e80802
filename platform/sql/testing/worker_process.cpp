/*
 * Runs a worker program that writes to the test's database, kills it at random moments and
 * compares the rows left behind with the worker's own log. On the worker's side WorkLog appends a
 * line as each step begins and ends; on the test's side readWorkLog turns these lines back into
 * steps. testKilledWrites drives the rounds: runKilledWorkers starts, kills and reads each worker,
 * then hands that run's steps to ExpectedRows, which carries the accepted rows over to the next
 * round. The rounds share one log file, so step numbers must keep rising for a run's steps to be
 * told from earlier ones.
 */
#include "platform/sql/testing/worker_process.h"

#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/driver_registration.h"
#include "platform/sql/testing/reliability_figures.h"
#include "platform/sql/testing/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace pubs::testing {

// Append keeps the lines of earlier runs, since runKilledWorkers gives each round's worker the
// same path.
WorkLog::WorkLog(const QString& path) : file_(path) {
    // Unbuffered: each line is the kernel's as soon as it is written, so a kill loses none.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw std::runtime_error("cannot write the work log " + path.toStdString());
}

void WorkLog::write(const QString& line) {
    file_.write((line + u'\n').toUtf8());
}

void WorkLog::begin(qint64 step, const QStringList& detail) {
    write(QStringLiteral("B %1 %2").arg(step).arg(detail.join(u' ')));
    // Started after the B line is written, so the time of a step leaves out the logging of its
    // beginning.
    stepClock_.start();
}

void WorkLog::committed(qint64 step, const QStringList& result) {
    write(QStringLiteral("C %1 %2 %3").arg(step).arg(stepClock_.nsecsElapsed() / 1000).arg(result.join(u' ')));
}

void WorkLog::failed(qint64 step, const QString& message) {
    // Taken before the message is worked on, so that this work does not count as part of the step.
    const qint64 microseconds = stepClock_.nsecsElapsed() / 1000;
    // The log holds one event per line, so a line end inside the message would split the record.
    // "Busy\r\nTry again" is logged as "Busy | Try again".
    const QStringList lines = message.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    write(QStringLiteral("F %1 %2 %3").arg(step).arg(microseconds).arg(lines.join(QStringLiteral(" | "))));
}

WorkerCommandLine::WorkerCommandLine(const QCoreApplication& app, const QList<QCommandLineOption>& own) {
    parser_.addOptions({{QStringLiteral("log"), QStringLiteral("The work log."), QStringLiteral("FILE")},
                        {QStringLiteral("first"), QStringLiteral("The first step's number."), QStringLiteral("N")},
                        {QStringLiteral("seed"), QStringLiteral("The random seed."), QStringLiteral("N")}});
    parser_.addOptions(own);
    // parse() only reports an unknown option, where process() would exit by itself. Both an
    // unknown option and a missing required one thus end here with code 2, distinct from the 1 and
    // kBusyExit of exitCodeFor.
    if (!parser_.parse(app.arguments()) || !parser_.isSet(QStringLiteral("log")) ||
        !parser_.isSet(QStringLiteral("first")) || !parser_.isSet(QStringLiteral("seed"))) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser_.errorText()), qPrintable(parser_.helpText()));
        std::exit(2);
    }
}

int exitCodeFor(const sql::Error& error) {
    // SQLite's extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, which is SQLITE_BUSY.
    return (error.first().nativeError & 0xff) == SQLITE_BUSY ? kBusyExit : 1;
}

// May be called while the worker is still writing, as waitForSteps does. A step stays Unknown
// until a later line gives its outcome, and an outcome counts only for the step begun last: "C 8
// ..." after "B 7 ..." is passed over.
QList<WorkStep> readWorkLog(const QString& path) {
    QFile file(path);
    QList<WorkStep> steps;
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;  // the empty text after the last line end
        const qint64 number = words[1].toLongLong();
        if (words[0] == u'B') {
            steps.append({number, words.mid(2)});
        } else if (!steps.isEmpty() && steps.back().number == number && words.size() >= 3) {
            WorkStep& step = steps.back();
            step.microseconds = words[2].toLongLong();
            if (words[0] == u'C') {
                step.outcome = WorkStep::Outcome::Committed;
                step.result = words.mid(3);
            } else {
                step.outcome = WorkStep::Outcome::Failed;
                // Cut from the line itself rather than joined from the words, because splitting
                // dropped empty parts: "F 7 1500 file  is locked" keeps both spaces in its
                // message.
                step.message = line.section(u' ', 3);
            }
        }
    }
    return steps;
}

WorkerProcess::WorkerProcess(const QString& program, const QString& logPath, qint64 firstStep,
                             const QStringList& arguments)
    : logPath_(logPath), firstStep_(firstStep) {
    // The worker's standard error goes straight to that of the test, so its usage text or error
    // shows up beside the test's output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A worker never outlives the test, even one that dies itself.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QCoreApplication::applicationDirPath() + u'/' + program,
                   QStringList{QStringLiteral("--log"), logPath, QStringLiteral("--first"),
                               QString::number(firstStep)} +
                       arguments);
    process_.waitForStarted();
    // Kept now because QProcess reports 0 once the process has ended, and the destructor needs the
    // number after that.
    pid_ = process_.processId();
}

WorkerProcess::~WorkerProcess() {
    if (process_.state() != QProcess::NotRunning)
        kill();
    // Comes after the kill, when the worker no longer runs.
    removePsqlOdbcLogsOf(pid_);
}

// The log also holds earlier runs, so only steps numbered from firstStep_ count. With firstStep_
// 13 and steps 11, 12 and 13 in the log, one has begun.
bool WorkerProcess::waitForSteps(int count, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int begun = 0;
        for (const WorkStep& step : steps())
            begun += step.number >= firstStep_;
        if (begun >= count)
            return true;
        // Looked at after the log, so a worker that began enough steps and then ended still counts
        // as a success.
        if (process_.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
            return false;
        // Serves as the pause between two readings, and lets QProcess notice the worker's end
        // without an event loop.
        process_.waitForFinished(5);
    }
}

bool WorkerProcess::endedBusy() const {
    // The exit code means something only after a normal exit, not after a kill or a crash.
    return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == kBusyExit;
}

void WorkerProcess::kill() {
    process_.kill();
    // Waits without a limit, so that on return the worker writes neither log nor database any
    // more.
    process_.waitForFinished(-1);
}

bool WorkerProcess::finished(int timeoutMs) {
    // The state comes first because waitForFinished returns false for a process that has already
    // ended.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

namespace {

QString describeRow(const Rows& rows, const QString& key) {
    return rows.contains(key) ? rows[key].join(QStringLiteral(" | ")) : QStringLiteral("(no row)");
}

}  // namespace

// Builds two allowed results: the rows after the committed steps, and those rows with the cut-off
// step added. If a committed step sets a row to 1 and the cut-off one sets it to 2, both 1 and 2
// pass, and the one found is where the next run starts.
void ExpectedRows::check(const QList<WorkStep>& run, const Rows& actual) {
    Rows expected = rows_;
    const WorkStep* cutOff = nullptr;
    for (const WorkStep& step : run) {
        // Only the last step may lack an outcome, as a worker ends each step before it begins
        // another.
        if (cutOff) {
            QTest::qFail(qPrintable(QStringLiteral("step %1 was begun before step %2 ended").arg(step.number).arg(cutOff->number)),
                         __FILE__, __LINE__);
            return;
        }
        switch (step.outcome) {
        case WorkStep::Outcome::Committed:
            apply_(expected, step);
            ++committed_;
            break;
        case WorkStep::Outcome::Failed:
            if (step.message.isEmpty()) {
                QTest::qFail(qPrintable(QStringLiteral("step %1 failed without a message").arg(step.number)),
                             __FILE__, __LINE__);
                return;
            }
            ++failed_;
            break;
        case WorkStep::Outcome::Unknown:
            cutOff = &step;
            break;
        }
    }
    Rows whole = expected;
    if (cutOff)
        apply_(whole, *cutOff);
    if (actual == expected || actual == whole) {
        // A cut-off step that would change nothing leaves both results equal and is counted as
        // absent.
        if (cutOff)
            ++(actual == whole && whole != expected ? cutOffWhole_ : cutOffAbsent_);
        rows_ = actual;
        return;
    }
    QStringList keys = expected.keys() + whole.keys() + actual.keys();
    keys.removeDuplicates();
    // contains() is compared too, because value() gives an empty list for a missing key, which
    // would look like a row without values.
    const auto same = [&actual](const Rows& rows, const QString& key) {
        return actual.contains(key) == rows.contains(key) && actual.value(key) == rows.value(key);
    };
    QStringList holding, lacking;
    for (const QString& key : keys) {
        if (!same(expected, key) && !same(whole, key)) {
            QTest::qFail(qPrintable(QStringLiteral("after the run ending at step %1 the row %2 is\n  %3\n"
                                                   "but its steps leave\n  %4%5")
                                        .arg(run.back().number)
                                        .arg(key, describeRow(actual, key), describeRow(expected, key),
                                             cutOff ? QStringLiteral("\nor, with step %1 whole,\n  %2")
                                                          .arg(cutOff->number)
                                                          .arg(describeRow(whole, key))
                                                    : QString())),
                         __FILE__, __LINE__);
            return;
        }
        // A row that fits both results says nothing about the cut-off step and goes in neither
        // list.
        if (!same(expected, key))
            holding.append(key);
        else if (!same(whole, key))
            lacking.append(key);
    }
    // Reached when each row fits one of the results but the rows together fit neither. The two
    // results must then differ, so cutOff is set and both lists have entries.
    QTest::qFail(qPrintable(QStringLiteral("step %1 (%2) is there in part: the rows %3 hold it, the rows %4 do not")
                                .arg(cutOff->number)
                                .arg(cutOff->detail.join(u' '), holding.join(QStringLiteral(", ")),
                                     lacking.join(QStringLiteral(", ")))),
                 __FILE__, __LINE__);
}

namespace {

// Runs `program` `rounds` times, each run killed at a random moment once it has begun its
// first step, and calls `check` after each kill with the steps of that run; stops at the first
// failed check and returns the number of runs that passed theirs.
int runKilledWorkers(const QString& program, const QStringList& arguments, int rounds, int killWithinMs,
                      const std::function<void(const QList<WorkStep>&)>& check) {
    const quint32 seed = QRandomGenerator::global()->generate();
    // Each round draws first the worker's seed and then the kill delay from this one generator.
    // Another order or number of draws changes what a printed seed stands for.
    qInfo("%s: seed %u", qPrintable(program), seed);
    QRandomGenerator random(seed);
    QTemporaryDir logs;
    const QString log = logs.filePath(QStringLiteral("work.log"));
    qint64 next = 0;
    int passed = 0;
    for (int round = 0; round < rounds; ++round) {
        WorkerProcess worker(program, log, next,
                             QStringList{QStringLiteral("--seed"), QString::number(random.generate())} + arguments);
        if (!worker.waitForSteps(1, 60000)) {
            QTest::qFail(qPrintable(QStringLiteral("%1 began no step (exit code %2)")
                                        .arg(program)
                                        .arg(worker.process().exitCode())),
                         __FILE__, __LINE__);
            return passed;
        }
        // bounded() excludes its limit: with killWithinMs 50 the delay is 0 to 49 ms.
        QThread::msleep(random.bounded(killWithinMs));
        worker.kill();
        QList<WorkStep> run;
        for (const WorkStep& step : worker.steps())
            if (step.number >= next)
                run.append(step);
        // The run is not empty, since waitForSteps saw a step numbered from next on. The cut-off
        // step's number is used up too: after a kill in step 12 the next run begins at 13.
        next = run.back().number + 1;
        check(run);
        // qFail only records the failure and check returns nothing, so the test's state is asked
        // here.
        if (QTest::currentTestFailed())
            break;
        ++passed;
    }
    return passed;
}

// SQLite's own check of the file's structure: "ok" when it is sound, else what it found.
QString integrityCheck(const QString& path) {
    sql::SqliteDriver driver(path, sql::SqliteDriver::OpenMode::ExistingFile);
    auto check = driver.prepare(QStringLiteral("PRAGMA integrity_check"));
    check->execute();
    QStringList findings;
    while (check->fetch())
        findings.append(check->value(0).toString());
    return findings.join(u'\n');
}

}  // namespace

void testKilledWrites(const TestDatabase& db, const QString& program, int rounds, int killWithinMs,
                      const std::function<Rows()>& rowsNow, const ExpectedRows::Apply& apply,
                      const QString& what, const QString& steps) {
    const bool sqlite = db.engine() == TestEngine::SQLite;
    const QString file = db.connectInfo().location;
    ExpectedRows expected(rowsNow(), apply);
    int hotJournals = 0;
    const int passed = runKilledWorkers(program, {}, rounds, killWithinMs, [&](const QList<WorkStep>& run) {
        // The journal is looked at before integrityCheck, whose reading of the file rolls it back
        // and removes it. A missing journal has size 0 and is not counted.
        if (sqlite) {
            // A journal left behind means the kill came inside a write; the next open rolls it back.
            hotJournals += QFileInfo(file + QStringLiteral("-journal")).size() > 0;
            const QString integrity = integrityCheck(file);
            if (integrity != u"ok") {
                QTest::qFail(qPrintable(QStringLiteral("the database is damaged: ") + integrity), __FILE__, __LINE__);
                return;
            }
        }
        expected.check(run, rowsNow());
    });
    // Leaves the failure already recorded as the one reported, without a second one about the
    // number of rounds.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(passed, rounds);
    // If no step committed before its kill, the rounds would not have shown that committed work
    // survives.
    QVERIFY(expected.committed() > 0);
    const QString detail = QStringLiteral("%1 %2 committed before the kills; of those cut off, %3 whole and %4 absent%5")
                               .arg(expected.committed())
                               .arg(steps)
                               .arg(expected.cutOffWhole())
                               .arg(expected.cutOffAbsent())
                               .arg(sqlite ? QStringLiteral("; %1 kills inside a write").arg(hotJournals) : QString());
    qInfo("%s", qPrintable(detail));
    recordFigure(QStringLiteral("Kills"), QStringLiteral("%1 (%2)").arg(what, engineName(db.engine())), rounds, passed,
                 detail);
}

}  // namespace pubs::testing
