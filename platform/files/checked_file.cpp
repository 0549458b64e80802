#include "platform/files/checked_file.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pubs::files {

namespace {

// What a file of `mode` is, for "it is ..., not a file"; empty for a regular file.
QString kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

// Where the link at `path` points; empty when `path` is no link.
QString linkTarget(const QByteArray& path) {
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(path.constData(), target.data(), std::size_t(target.size()));
    return length < 0 ? QString() : QFile::decodeName(target.left(length));
}

QString notAFile(const QByteArray& path, const QString& kind) {
    const QString target = linkTarget(path);
    return target.isEmpty() ? QStringLiteral("it is %1, not a file").arg(kind)
                            : QStringLiteral("it is a symbolic link to %1, which is %2, not a file").arg(target, kind);
}

}  // namespace

CheckedFile::CheckedFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a named pipe for reading would wait for a writer. A regular file
    // reads as it always does.
    fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENOENT) {
            // A link whose target is not there is something the user put there, not nothing.
            const QString target = linkTarget(name);
            if (target.isEmpty())
                missing_ = true;
            else
                problem_ = QStringLiteral("it is a symbolic link to %1, which does not exist").arg(target);
        } else if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
            problem_ = notAFile(name, kindOf(info.st_mode));  // a socket cannot be opened at all
        } else {
            problem_ = QString::fromLocal8Bit(std::strerror(error));
        }
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        problem_ = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        problem_ = notAFile(name, kindOf(info.st_mode));
    else if (info.st_size > maxBytes)
        problem_ = QStringLiteral("it holds %1 bytes, more than the %2 that such a file may hold")
                       .arg(QLocale::c().toString(qint64(info.st_size)), QLocale::c().toString(maxBytes));
    if (!problem_.isEmpty()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = info.st_size;
}

CheckedFile::~CheckedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

QByteArray CheckedFile::read(qint64 offset, qint64 count) const {
    if (fd_ < 0 || offset < 0 || count <= 0)
        return {};
    QByteArray bytes(qsizetype(qMin(count, qMax<qint64>(size_ - offset, 0))), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, std::size_t(bytes.size() - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;  // the file was cut short since it was opened
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

QString inTheWay(const QString& path) {
    const QString problem = CheckedFile(path).problem();
    return problem.isEmpty() ? QString() : QStringLiteral(": ") + problem;
}

}  // namespace pubs::files
