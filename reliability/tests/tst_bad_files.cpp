#include "platform/sql/embedded/embedded_database.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/testing/reliability_figures.h"
#include "reliability/tests/program_run.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLockFile>
#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace pubs;

namespace {

// The files a program of the suite opens, and what a user's machine can make of each. The
// ODBC driver manager's files: the user's and the system's data sources (odbc.ini), the
// system's and the user's drivers (odbcinst.ini). The places the windows were left at
// (windows.conf).
enum class Kind {
    Database, Settings, Registry, Library, DesktopDatabase,
    UserDataSources, SystemDataSources, Drivers, UserDrivers, WindowPlaces
};
// What can stand in a file's place: besides a damaged file, a named pipe (a read waits for a
// writer for ever), a link to an endless device, a link to nothing, text of another encoding.
enum class Case {
    Missing, Empty, Truncated, RandomBytes, AnotherFormat, AnotherDatabase, ReadOnly, Locked, Folder,
    Fifo, LinkToDevice, DanglingLink, Utf16
};

bool isBinary(Kind kind) {
    return kind == Kind::Database || kind == Kind::Library || kind == Kind::DesktopDatabase;
}

// What a program must do with the file:
//   Tells    tell the user what is wrong, naming the file, end normally or go on without the
//            file's help (Codepickdemo shows a read-only file's suspects for reading), and
//            write nothing;
//   Works    go on as with a sound file (a read-only file that is only read), and write nothing;
//   Creates  go on and write, as its job is (pubs-admin creating a database that is missing).
enum class Expect { Tells, Works, Creates };

// The programs that run as the user would start them: every window program through
// window_host, which prints what it showed; the tools with their command lines. These window
// programs read the settings and open the database they name; Codepickdemo opens the desktop
// database instead.
const QStringList kWindowPrograms{QStringLiteral("penroll"),   QStringLiteral("quillbench"), QStringLiteral("deskfront"),
                                  QStringLiteral("sheafsend"), QStringLiteral("transaction"), QStringLiteral("treeroll"),
                                  QStringLiteral("tithelist"), QStringLiteral("inkhouse"),   QStringLiteral("inkhall"),
                                  QStringLiteral("inkbind")};
// Those that look the data source pubs up in odbc.ini.
const QStringList kRemoteDataPrograms{QStringLiteral("inkhouse"), QStringLiteral("inkhall"), QStringLiteral("inkbind")};

struct Run {
    testing::ProgramStart start;
    Expect expect;
};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file under `folder` with its size, time and contents: what "nothing is written" compares.
QStringList snapshot(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A link counts by where it points: what it points at may be a device that never ends.
        if (info.isSymLink()) {
            files.append(info.filePath() + QStringLiteral(" -> ") + info.symLinkTarget());
            continue;
        }
        // A folder counts by its entries: a lock file that a program made and removed leaves none.
        files.append(info.isDir() ? info.filePath() + u'/'
                                  : QStringLiteral("%1 %2 %3 %4")
                                        .arg(info.filePath())
                                        .arg(info.size())
                                        .arg(info.lastModified().toMSecsSinceEpoch())
                                        .arg(QString::fromLatin1(QCryptographicHash::hash(
                                            contents(info.filePath()), QCryptographicHash::Sha1).toHex())));
    }
    files.sort();
    return files;
}

// A scratch installation of the suite's files: the settings, naming a database of its own, the
// component registry naming a copy of Clerkhall, a desktop database, and the driver manager's
// files, which define a data source but not pubs.
class Machine {
public:
    Machine() {
        QDir(root_.path()).mkpath(QStringLiteral("home"));
        QDir(root_.path()).mkpath(QStringLiteral("data"));
        QDir(root_.path()).mkpath(QStringLiteral("lib"));
        QDir(root_.path()).mkpath(QStringLiteral("odbc"));
        const QByteArray dataSource = "[elsewhere]\nDriver=PostgreSQL Unicode\nServername=localhost\nDatabase=pubs\n";
        write(path(Kind::UserDataSources), dataSource);
        write(path(Kind::SystemDataSources), dataSource);
        write(path(Kind::Drivers), contents(sql::driverRegistrationFile()));  // the machine's, as installed
        write(path(Kind::UserDrivers), "[Another driver]\nDriver=libanother.so\n");
        sql::embedded::createDatabase(path(Kind::Database), sql::embedded::Contents::SampleData);
        write(path(Kind::Settings), QStringLiteral("[server]\nprovider=SQLite\nlocation=%1\n").arg(path(Kind::Database)).toUtf8());
        write(path(Kind::WindowPlaces), "[Penroll]\nfrmAuthors\\position=@Point(40 30)\nfrmAuthors\\size=@Size(600 400)\n");
        const QString built = QDir(testing::programFolder()).filePath(QStringLiteral("../lib/libclerkhall.so"));
        QFile::copy(built, path(Kind::Library));
        QByteArray registry = contents(QDir(testing::programFolder()).filePath(QStringLiteral("registry.ini")));
        registry.replace(QFileInfo(built).canonicalFilePath().toUtf8(), path(Kind::Library).toUtf8());
        write(path(Kind::Registry), registry);
        const testing::ProgramRun made = testing::runProgram(
            QStringLiteral("pubs-admin"), {QStringLiteral("create-codevalues"), path(Kind::DesktopDatabase)},
            QProcessEnvironment::systemEnvironment());
        QVERIFY2(made.exitCode == 0, made.output.constData());
    }

    QString root() const { return root_.path(); }
    QString path(Kind kind) const {
        switch (kind) {
        case Kind::Database: return root_.filePath(QStringLiteral("data/pubs.db"));
        case Kind::Settings: return root_.filePath(QStringLiteral("home/pubs-suite.conf"));
        case Kind::Registry: return root_.filePath(QStringLiteral("home/registry.ini"));
        case Kind::Library: return root_.filePath(QStringLiteral("lib/libclerkhall.so"));
        case Kind::DesktopDatabase: return root_.filePath(QStringLiteral("home/CodeValues.mdb"));
        case Kind::UserDataSources: return root_.filePath(QStringLiteral("home/odbc.ini"));
        case Kind::SystemDataSources: return root_.filePath(QStringLiteral("odbc/odbc.ini"));
        case Kind::Drivers: return root_.filePath(QStringLiteral("odbc/odbcinst.ini"));
        case Kind::UserDrivers: return home_.filePath(QStringLiteral(".odbcinst.ini"));  // $HOME's, as unixODBC looks
        case Kind::WindowPlaces: return root_.filePath(QStringLiteral("home/windows.conf"));
        }
        return {};
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PUBS_SUITE_HOME"), root_.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("PUBS_COM_REGISTRY"), path(Kind::Registry));
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("ODBCINI"), path(Kind::UserDataSources));
        environment.insert(QStringLiteral("ODBCSYSINI"), QFileInfo(path(Kind::Drivers)).path());
        environment.remove(QStringLiteral("ODBCINSTINI"));
        // The copy of Clerkhall finds the suite's libraries where the build keeps them.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QDir(testing::programFolder()).filePath(QStringLiteral("../lib")));
        environment.remove(QStringLiteral("PUBS_PASSWORD"));
        return environment;
    }

private:
    QTemporaryDir root_;
    QTemporaryDir home_;  // the user's own, where Qt may keep caches
};

// Holds the file the way another program would while the case runs.
class Lock {
public:
    Lock(Kind kind, const QString& path) {
        if (kind == Kind::Database || kind == Kind::DesktopDatabase) {
            // A writer in the middle of its commit: nobody may read.
            database_ = std::make_unique<sql::SqliteDriver>(path, sql::SqliteDriver::OpenMode::ExistingFile);
            database_->executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
        } else if (kind == Kind::Registry) {
            // Another registration in progress.
            lockFile_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            lockFile_->lock();
        } else {
            // An advisory lock, as an editor may hold one.
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            ::fcntl(fd_, F_SETLK, &whole);
        }
    }
    ~Lock() {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    std::unique_ptr<sql::SqliteDriver> database_;
    std::unique_ptr<QLockFile> lockFile_;
    int fd_ = -1;
};

// Where a file of `kind` is cut short: half way, but where half of it says nothing of the cut.
qsizetype cutAt(Kind kind, const QByteArray& sound) {
    switch (kind) {
    case Kind::Library:
        // Half of a library is still the part that is loaded (the rest is debugging data).
        return 16 * 1024;
    case Kind::Registry: {
        // Inside a value after Clerkhall's entries that holds no path, so the cut does not
        // move with the folder the test's files lie in (half the file could end a line
        // anywhere, in a key or a section's name).
        const QByteArray value = "ToolboxBitmap=";
        return sound.indexOf(value) + value.size() + 16;
    }
    default:
        return sound.size() / 2;
    }
}

// Where a dangling link in place of `path` points.
QString nowhere(const Machine& machine, const QString& path) {
    return machine.root() + QStringLiteral("/nowhere/") + QFileInfo(path).fileName();
}

// Makes the case of `kind`'s file out of the sound one.
void spoil(const Machine& machine, Kind kind, Case what) {
    const QString path = machine.path(kind);
    const QByteArray sound = contents(path);
    switch (what) {
    case Case::Missing: QVERIFY(QFile::remove(path)); break;
    case Case::Empty: write(path, {}); break;
    case Case::Truncated:
        write(path, sound.left(cutAt(kind, sound)));
        break;
    case Case::RandomBytes: {
        QByteArray noise(4096, '\0');
        QRandomGenerator random(4096);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        write(path, noise);
        break;
    }
    case Case::AnotherFormat:
        // Text where a binary file belongs, a database where text belongs.
        write(path, contents(machine.path(isBinary(kind) ? Kind::Settings : Kind::Database)));
        break;
    case Case::AnotherDatabase:
        write(path, contents(machine.path(kind == Kind::Database ? Kind::DesktopDatabase : Kind::Database)));
        break;
    case Case::ReadOnly: QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner)); break;
    case Case::Locked: break;
    case Case::Folder:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        break;
    case Case::Fifo:
        QVERIFY(QFile::remove(path));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        break;
    case Case::LinkToDevice:
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Case::DanglingLink:
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(nowhere(machine, path), path));
        break;
    case Case::Utf16: {
        const QString text = QString::fromUtf8(sound);
        write(path, QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        break;
    }
    }
}

// The programs that open `kind`'s file, and what each must do with `what`.
QList<Run> runsFor(const Machine& machine, Kind kind, Case what) {
    const auto windows = [&](Expect expect) {
        QList<Run> runs;
        for (const QString& program : kWindowPrograms)
            runs.append({{QStringLiteral("window_host"), {program}}, expect});
        return runs;
    };
    const auto sound = [&](Expect otherwise) {
        return what == Case::ReadOnly || what == Case::Locked ? Expect::Works : otherwise;
    };
    const QString path = machine.path(kind);
    switch (kind) {
    case Kind::Database:
        return windows(what == Case::ReadOnly ? Expect::Works : Expect::Tells) +
               QList<Run>{{{QStringLiteral("pubs-admin"), {QStringLiteral("create-sqlite"), path}},
                           what == Case::Missing ? Expect::Creates : Expect::Tells}};
    case Kind::Settings:
        // No settings file means the embedded database, made on first use. Cut short, the file
        // names another database, which the launcher shows without opening it.
        return windows(what == Case::Missing ? Expect::Creates : sound(Expect::Tells)) +
               QList<Run>{{{QStringLiteral("window_host"), {QStringLiteral("pubs-suite")}},
                           what == Case::Missing || what == Case::Truncated ? Expect::Works : sound(Expect::Tells)}};
    case Kind::Registry: {
        // Cut short, the registry still holds Clerkhall's entries whole (they come first), and
        // a registration rewrites it.
        Expect registration = Expect::Tells;
        if (what == Case::Missing || what == Case::Empty || what == Case::Truncated)
            registration = Expect::Creates;
        return {{{QStringLiteral("window_host"), {QStringLiteral("deskfront")}},
                 what == Case::Truncated ? Expect::Works : sound(Expect::Tells)},
                {{QStringLiteral("regsvr"), {QStringLiteral("--registry"), path, machine.path(Kind::Library)}}, registration}};
    }
    case Kind::Library:
        return {{{QStringLiteral("window_host"), {QStringLiteral("deskfront")}}, sound(Expect::Tells)},
                {{QStringLiteral("regsvr"), {QStringLiteral("--registry"), machine.root() + QStringLiteral("/other.ini"), path}},
                 what == Case::ReadOnly ? Expect::Creates : Expect::Tells}};
    case Kind::DesktopDatabase:
        return {{{QStringLiteral("window_host"), {QStringLiteral("codepickdemo"), QFileInfo(path).path()}},
                 Expect::Tells},
                {{QStringLiteral("pubs-admin"), {QStringLiteral("create-codevalues"), path}},
                 what == Case::Missing ? Expect::Creates : Expect::Tells}};
    case Kind::UserDataSources:
    case Kind::SystemDataSources:
    case Kind::Drivers:
    case Kind::UserDrivers: {
        // A file that is not there, or text that defines no pubs, means the suite's database;
        // the launcher says where pubs points. pubs-admin define-dsn writes the user's.
        const bool text = what == Case::Missing || what == Case::Empty || what == Case::Truncated ||
                          what == Case::ReadOnly || what == Case::Locked;
        QList<Run> runs;
        for (const QString& program : kRemoteDataPrograms + QStringList{QStringLiteral("pubs-suite")})
            runs.append({{QStringLiteral("window_host"), {program}}, text ? Expect::Works : Expect::Tells});
        if (kind == Kind::UserDataSources)
            runs.append({{QStringLiteral("pubs-admin"), {QStringLiteral("define-dsn"), QStringLiteral("--host"),
                                                         QStringLiteral("localhost"), QStringLiteral("--user"),
                                                         QStringLiteral("ann")}},
                         text && what != Case::ReadOnly ? Expect::Creates : Expect::Tells});
        return runs;
    }
    case Kind::WindowPlaces:
        // Where the windows were is a convenience: without it they stand where they would on a
        // first start, and no one is asked about it.
        return windows(Expect::Works);
    }
    return {};
}

QString kindName(Kind kind) {
    const char* const names[] = {"database", "settings file", "component registry", "component library",
                                 "desktop database", "user's odbc.ini", "system's odbc.ini", "odbcinst.ini",
                                 "user's odbcinst.ini", "window places"};
    return QString::fromLatin1(names[int(kind)]);
}

}  // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Case)

// Every program that opens a file of the suite, run as a user runs it on a file that cannot
// serve: missing, empty, cut short, random bytes, a file of another format, read-only, locked by
// another program, a folder, a named pipe, a link to a device or to nothing in its place, text
// in UTF-16. Each ends normally, within the time allowed; where it cannot go on it says so in a
// message that names the file (and where a dangling link points), and it writes nothing.
class TestBadFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programsMeetingABadFile_data();
    void programsMeetingABadFile();
};

void TestBadFiles::programsMeetingABadFile_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Case>("what");
    const std::pair<Case, const char*> cases[] = {
        {Case::Missing, "missing"},       {Case::Empty, "empty"},       {Case::Truncated, "cut short"},
        {Case::RandomBytes, "random bytes"}, {Case::AnotherFormat, "another format"},
        {Case::AnotherDatabase, "another database"}, {Case::ReadOnly, "read-only"}, {Case::Locked, "locked"},
        {Case::Folder, "a folder in its place"}, {Case::Fifo, "a named pipe in its place"},
        {Case::LinkToDevice, "a link to /dev/zero"}, {Case::DanglingLink, "a dangling link"},
        {Case::Utf16, "UTF-16"},
    };
    for (const Kind kind : {Kind::Database, Kind::Settings, Kind::Registry, Kind::Library, Kind::DesktopDatabase,
                            Kind::UserDataSources, Kind::SystemDataSources, Kind::Drivers, Kind::UserDrivers,
                            Kind::WindowPlaces}) {
        const bool database = kind == Kind::Database || kind == Kind::DesktopDatabase;
        for (const auto& [what, name] : cases) {
            // Only a database can be another one, only text can be in another encoding; nothing
            // locks a library.
            if ((what == Case::AnotherDatabase && !database) || (what == Case::Utf16 && isBinary(kind)) ||
                (what == Case::Locked && kind == Kind::Library))
                continue;
            QTest::addRow("%s: %s", qPrintable(kindName(kind)), name) << kind << what;
        }
    }
}

void TestBadFiles::programsMeetingABadFile() {
    QFETCH(Kind, kind);
    QFETCH(Case, what);
    const Machine machine;
    if (QTest::currentTestFailed())
        return;
    const QString path = machine.path(kind);
    spoil(machine, kind, what);
    // A settings file cut inside its location names another database, which the message names:
    // the suite cannot tell a cut from a typing error.
    QStringList named{path};
    if (kind == Kind::Settings && what == Case::Truncated)
        named.append(QString::fromUtf8(contents(path)).section(QStringLiteral("location="), 1).trimmed());
    QList<Run> runs = runsFor(machine, kind, what);
    const QStringList before = snapshot(machine.root());
    // Taken after the snapshot, which reads the file: closing any descriptor of a file drops the
    // process's locks on it.
    std::optional<Lock> lock;
    if (what == Case::Locked)
        lock.emplace(kind, path);

    // All at once, but those that make the file after the others, which must still find it bad.
    QList<testing::ProgramStart> finding, making;
    for (const Run& run : runs)
        (run.expect == Expect::Creates ? making : finding).append(run.start);
    QList<testing::ProgramRun> results = testing::runPrograms(finding, machine.environment(), testing::Permissions::AsUser);
    if (!making.isEmpty())
        results += testing::runPrograms(making, machine.environment(), testing::Permissions::AsUser);
    lock.reset();
    const QStringList after = snapshot(machine.root());

    std::stable_partition(runs.begin(), runs.end(), [](const Run& run) { return run.expect != Expect::Creates; });
    int sound = 0;
    QStringList faults;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const testing::ProgramRun& result = results[i];
        const QString name = (QStringList{run.start.program} + run.start.arguments.mid(0, 1)).join(u' ');
        const QString output = QString::fromUtf8(result.output);
        const bool told = run.start.program == u"window_host"
                              ? output.contains(QStringLiteral("message: ")) || output.contains(QStringLiteral("not usable"))
                              : result.exitCode != 0;
        QString fault;
        if (!result.ended || result.exitStatus != QProcess::NormalExit)
            fault = result.ended ? QStringLiteral("crashed") : QStringLiteral("did not end");
        else if (run.expect == Expect::Tells && !told)
            fault = QStringLiteral("went on without a word");
        else if (run.expect == Expect::Tells &&
                 std::none_of(named.begin(), named.end(), [&](const QString& name) { return output.contains(name); }))
            fault = QStringLiteral("did not name the file");
        else if (run.expect == Expect::Tells && what == Case::DanglingLink && !output.contains(nowhere(machine, path)))
            fault = QStringLiteral("did not name where the link points");
        else if (run.expect != Expect::Tells && told)
            fault = QStringLiteral("refused a file it can use");
        if (fault.isEmpty())
            ++sound;
        else
            faults.append(QStringLiteral("%1 %2 (exit code %3): %4").arg(name, fault).arg(result.exitCode).arg(output.trimmed().left(200)));
    }
    const bool writes = std::any_of(runs.begin(), runs.end(), [](const Run& run) { return run.expect == Expect::Creates; });
    if (!writes && after != before) {
        QStringList changed;
        for (const QString& file : after)
            if (!before.contains(file))
                changed.append(file.section(u' ', 0, 0));
        faults.prepend(QStringLiteral("files were written: %1").arg(changed.join(QStringLiteral(", "))));
    }
    const auto expecting = [&runs](Expect expect) {
        return std::count_if(runs.begin(), runs.end(), [expect](const Run& run) { return run.expect == expect; });
    };
    testing::recordFigure(QStringLiteral("Bad files"), QString::fromLatin1(QTest::currentDataTag()), runs.size(),
                          sound,
                          QStringLiteral("%1 to tell the user, naming the file; %2 to go on; %3 to make it, their job")
                              .arg(expecting(Expect::Tells))
                              .arg(expecting(Expect::Works))
                              .arg(expecting(Expect::Creates)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_bad_files.moc"
