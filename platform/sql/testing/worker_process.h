#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;
#include <utility>

namespace pubs::sql {
class Error;
}

// Kill tests: a worker program does a program's writes on the test's database one step after
// another and logs each, while the test kills it at random moments; the test then checks that
// the database holds every step that committed, and of the step cut off all or nothing.
namespace pubs::testing {

// One step of a worker as its log tells it.
struct WorkStep {
    enum class Outcome { Unknown, Committed, Failed };
    qint64 number = 0;
    QStringList detail;  // what the step writes, in the worker's words
    Outcome outcome = Outcome::Unknown;
    QString message;     // Failed: what the program told the user, its lines joined by " | "
    QStringList result;  // Committed: what the step found, in the worker's words
    qint64 microseconds = -1;  // from its beginning to its outcome; -1 without an outcome
};

// The worker's side. One line per event, written unbuffered before the next step begins, so a
// kill loses nothing written:
//
//   B <n> <detail...>            step n begins
//   C <n> <µs> <result...>       it committed, so many microseconds after it began
//   F <n> <µs> <message>         it failed and the program said so
//
// A worker killed in the middle of step n leaves its B line without an outcome.
class WorkLog {
public:
    // Appends to `path`; throws std::runtime_error when it cannot be written.
    explicit WorkLog(const QString& path);

    void begin(qint64 step, const QStringList& detail);
    void committed(qint64 step, const QStringList& result = {});
    void failed(qint64 step, const QString& message);

private:
    void write(const QString& line);

    QFile file_;
    QElapsedTimer stepClock_;  // started at each begin
};

// A worker's command line: the options every worker takes, --log FILE, --first N (the number
// of its first step) and --seed N (for its random choices), and the worker's own.
//
//   testing::WorkerCommandLine arguments(app, {increments});
//   testing::WorkLog log(arguments.log());
//   const int count = arguments.value(increments).toInt();
//
// A command line that lacks one of the three, or holds an option the worker does not know, ends
// the worker with its usage.
class WorkerCommandLine {
public:
    WorkerCommandLine(const QCoreApplication& app, const QList<QCommandLineOption>& own = {});

    QString log() const { return parser_.value(QStringLiteral("log")); }
    qint64 first() const { return parser_.value(QStringLiteral("first")).toLongLong(); }
    quint32 seed() const { return parser_.value(QStringLiteral("seed")).toUInt(); }
    bool isSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    QString value(const QCommandLineOption& option) const { return parser_.value(option); }

private:
    QCommandLineParser parser_;
};

// How a worker ends when its work cannot begin or go on because of `error`, after printing
// it on its standard error: kBusyExit when SQLite's database stayed busy past the busy timeout,
// as it may beside other programs that keep writing it (its user would read the same message
// and try again, and nothing was written), 1 for any other failure.
constexpr int kBusyExit = 3;
int exitCodeFor(const sql::Error& error);

// The steps of the log at `path`, in order; empty when there is no log.
QList<WorkStep> readWorkLog(const QString& path);

// The test's side: a worker program beside the test's executable, started with
// "--log FILE --first N" and the test's arguments, in the test's environment (which points it
// at the test's database). A worker still running when the object goes is killed.
class WorkerProcess {
public:
    WorkerProcess(const QString& program, const QString& logPath, qint64 firstStep,
                  const QStringList& arguments);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    QProcess& process() { return process_; }
    // Waits until the worker has begun `count` steps of this run; false when it ended or the
    // time ran out first.
    bool waitForSteps(int count, int timeoutMs);
    // Whether the worker has ended with kBusyExit, refused by a busy database.
    bool endedBusy() const;
    // Ends the worker at once, as a crash or a kill by the user would, and waits for its end.
    void kill();
    // Waits for the end of the worker; true when it has ended.
    bool finished(int timeoutMs);
    // Every step logged in the log file, earlier runs included.
    QList<WorkStep> steps() const { return readWorkLog(logPath_); }

private:
    QString logPath_;
    qint64 firstStep_;
    QProcess process_;
    qint64 pid_ = 0;
};

// Rows by key, each row's values as texts: what a kill test compares.
using Rows = QMap<QString, QStringList>;

// What the test knows the rows a worker writes must hold, kept across its runs. After a run it
// compares the database with the steps: every step that committed is there, none that failed,
// and the step the kill cut off is there whole or not at all. `apply` changes the rows as a
// step writes them.
class ExpectedRows {
public:
    using Apply = std::function<void(Rows&, const WorkStep&)>;
    ExpectedRows(Rows start, Apply apply) : rows_(std::move(start)), apply_(std::move(apply)) {}

    // Fails the test (QTest::qFail) with the first row that differs when `actual`, the rows
    // after `run`, is not what its steps allow; then takes `actual` as what is known.
    void check(const QList<WorkStep>& run, const Rows& actual);

    // Counts over every run checked.
    int committed() const { return committed_; }
    int failed() const { return failed_; }
    int cutOffWhole() const { return cutOffWhole_; }
    int cutOffAbsent() const { return cutOffAbsent_; }

private:
    Rows rows_;
    Apply apply_;
    int committed_ = 0, failed_ = 0, cutOffWhole_ = 0, cutOffAbsent_ = 0;
};

class TestDatabase;

// The kill test of a program's writes: `rounds` runs of the worker `program` (see
// WorkerProcess) on the test's database, one after the other, each killed at a random moment
// within `killWithinMs` of beginning its first step: about the time a handful of its steps
// take, so that the kill falls inside a step more often than not. After each kill the database
// must pass SQLite's integrity check and hold, as `rowsNow` reads it, what ExpectedRows allows
// of the run's steps, starting from the rows as they were and changed by `apply`. Steps are
// numbered on across the runs, so each write can be told from every other; the seed of the
// moments is printed, for a rerun.
//
// The outcome is recorded as the figure `what` ("Quillbench killed while saving") of the Kills,
// its steps called `steps` ("saves").
void testKilledWrites(const TestDatabase& db, const QString& program, int rounds, int killWithinMs,
                      const std::function<Rows()>& rowsNow, const ExpectedRows::Apply& apply,
                      const QString& what, const QString& steps);

}  // namespace pubs::testing
