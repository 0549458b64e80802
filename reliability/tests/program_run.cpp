#include "reliability/tests/program_run.h"

#include "launcher/launcher_window.h"
#include "platform/sql/testing/without_file_capabilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace pubs::testing {

namespace {

// The process ids of `root` and of every process descended from it, read from /proc.
QList<qint64> processTree(qint64 root) {
    QMultiHash<qint64, qint64> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        // Cutting after the last ')' and its space leaves the state first and the parent second:
        // "42 (a b) c) S 7 1" gives "S" and "7", so 42 is filed under 7. A process gone before the
        // read gives empty text, thus one field, and is left out.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    // The list grows while the loop walks it, which is how grandchildren are reached; an index
    // stays valid when appending moves the storage, an iterator would not.
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.values(tree[i]);
    return tree;
}

void addCommandLines(qint64 root, QList<QByteArray>& seen) {
    for (const qint64 pid : processTree(root)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Arguments are separated by zero bytes here. A process that has ended but is not yet
        // reaped has an empty line.
        const QByteArray line = file.readAll();
        if (!line.isEmpty() && !seen.contains(line))
            seen.append(line);
    }
}

// Read in slices, so a large file costs no more memory than a small one; each slice starts with
// the end of the one before, so a needle across their border is found. `fd` is open on a
// regular file, of which the first kSearchedBytes are read.
bool fileHolds(int fd, const QList<QByteArray>& needles) {
    qsizetype overlap = 0;
    for (const QByteArray& needle : needles)
        overlap = std::max(overlap, needle.size() - 1);
    QByteArray slice;
    QByteArray more(1 << 20, '\0');
    for (qint64 read = 0; read < kSearchedBytes;) {
        const ssize_t got = ::read(fd, more.data(), size_t(std::min<qint64>(more.size(), kSearchedBytes - read)));
        if (got <= 0)
            return false;
        read += got;
        slice = slice.right(overlap) + more.left(got);
        for (const QByteArray& needle : needles)
            if (slice.contains(needle))
                return true;
    }
    return false;
}

// Whether `path` is on a file system of the kernel's own making, whose files are no program's
// output and may never end (procfs' kmsg) or be huge (sysfs' and procfs' views of memory).
bool onKernelFileSystem(const QByteArray& path) {
    struct statfs system {};
    return ::statfs(path.constData(), &system) != 0 || system.f_type == PROC_SUPER_MAGIC ||
           system.f_type == SYSFS_MAGIC;
}

void searchFolder(const QByteArray& folder, dev_t device, const QList<QByteArray>& needles, const QDateTime& since,
                  Depth depth, QStringList& found) {
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat info {};
        // Links are not followed, and nothing on another file system is looked at.
        if (::lstat(path.constData(), &info) != 0 || info.st_dev != device)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth == Depth::Subfolders)
                searchFolder(path, device, needles, since, depth, found);
            continue;
        }
        const qint64 changed = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        if (!S_ISREG(info.st_mode) || QDateTime::fromMSecsSinceEpoch(changed) < since)
            continue;
        // Not blocking, should it have become a FIFO meanwhile.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && fileHolds(fd, needles))
            found.append(QFile::decodeName(path));
        ::close(fd);
    }
    ::closedir(entries);
}

}  // namespace

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

QStringList builtPrograms() {
    QStringList programs;
    for (const auto& program : launcher::LauncherWindow::suitePrograms())
        if (QFileInfo(QDir(programFolder()).filePath(program.executable)).isExecutable())
            programs.append(program.executable);
    return programs;
}

QList<ProgramRun> runPrograms(const QList<ProgramStart>& starts, const QProcessEnvironment& environment,
                              Permissions permissions, int timeoutMs) {
    const bool asUser = permissions == Permissions::AsUser;
    std::vector<std::unique_ptr<QProcess>> processes;
    QList<ProgramRun> runs(starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const ProgramStart& start = starts[i];
        auto& process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setChildProcessModifier([asUser] {
            // A program never outlives the test.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (asUser)
                dropFileCapabilities();
        });
        process->start(QDir(programFolder()).filePath(start.program), start.arguments);
        process->waitForStarted();
        runs[i].processId = process->processId();
    }
    QElapsedTimer clock;
    clock.start();
    for (bool running = true; running && clock.elapsed() < timeoutMs;) {
        running = false;
        for (std::size_t i = 0; i < processes.size(); ++i) {
            QProcess& process = *processes[i];
            if (process.state() == QProcess::NotRunning)
                continue;
            running = true;
            addCommandLines(process.processId(), runs[qsizetype(i)].commandLines);
            // A short wait on each lets it read its pipe, so that a program writing much never
            // waits for it, and notice its end.
            process.waitForFinished(5);
            runs[qsizetype(i)].output += process.readAll();
        }
    }
    for (std::size_t i = 0; i < processes.size(); ++i) {
        QProcess& process = *processes[i];
        ProgramRun& run = runs[qsizetype(i)];
        run.ended = process.state() == QProcess::NotRunning;
        if (!run.ended) {
            process.kill();
            process.waitForFinished(-1);
        }
        run.exitStatus = process.exitStatus();
        run.exitCode = process.exitCode();
        run.output += process.readAll();
    }
    return runs;
}

MemoryExposure memoryExposure(qint64 pid) {
    MemoryExposure exposure;
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (limits.open(QIODevice::ReadOnly))
        for (const QByteArray& line : limits.readAll().split('\n'))
            if (line.startsWith("Max core file size")) {
                const QList<QByteArray> fields = line.mid(18).simplified().split(' ');  // soft, hard, unit
                exposure.coreLimit = QString::fromLatin1(fields.mid(0, 2).join(' '));
            }
    // Capabilities belong to a thread: this one gives up tracing others, as a user's processes
    // have not got it, and then looks as one of them would.
    std::thread look([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        data[CAP_TO_INDEX(CAP_SYS_PTRACE)].effective &= ~CAP_TO_MASK(CAP_SYS_PTRACE);
        if (::syscall(SYS_capset, &header, data) != 0)
            return;
        const QByteArray path = QStringLiteral("/proc/%1/mem").arg(pid).toLatin1();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        exposure.readable = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    });
    look.join();
    return exposure;
}

QStringList filesHolding(const QString& folder, const QList<QByteArray>& needles, const QDateTime& since,
                         Depth depth) {
    QStringList found;
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && !onKernelFileSystem(path))
        searchFolder(path, info.st_dev, needles, since, depth, found);
    return found;
}

}  // namespace pubs::testing
