#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

namespace pubs::files {

// A file that the suite reads, opened so that what is checked is what is read: whatever stands
// at the path is opened without waiting and looked at through the descriptor it gave. Only a
// regular file of at most `maxBytes` bytes opens. A named pipe (a read would wait for a writer
// for ever), a device (/dev/zero never ends), a socket or a folder is refused before a byte is
// read, and so is a file larger than the caller allows. A symbolic link to a regular file
// serves as that file; a link to nothing is refused, naming where it points.
//
//   const CheckedFile file(path, 64 * 1024);
//   if (file.missing())
//       ...                                    // nothing at all at `path`
//   else if (!file.isOpen())
//       fail(name + " cannot be read: " + file.problem() + '.');
//   else
//       parse(file.contents());
class CheckedFile {
public:
    static constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();
    // The most a configuration file of text (settings, registry, odbc.ini) may hold: far more
    // than any that the suite or a user writes, far less than a process can afford to read.
    static constexpr qint64 kTextFileLimit = 1024 * 1024;

    explicit CheckedFile(const QString& path, qint64 maxBytes = kAnySize);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Nothing is at the path: neither a file nor a link.
    bool missing() const { return missing_; }
    bool isOpen() const { return fd_ >= 0; }
    // Why what is at the path cannot serve, as a clause that follows the file's name and
    // "cannot be read:" ("it is a named pipe (FIFO), not a file"); empty when the file is open
    // or missing.
    const QString& problem() const { return problem_; }
    // The size the file had when it was opened.
    qint64 size() const { return size_; }
    // At most `count` bytes from `offset`, fewer at the end of the file; empty on a read error.
    QByteArray read(qint64 offset, qint64 count) const;
    // The whole file, up to the size it had when it was opened.
    QByteArray contents() const { return read(0, size_); }

private:
    int fd_ = -1;
    bool missing_ = false;
    qint64 size_ = 0;
    QString problem_;
};

// What stands at `path` when it is no file, to follow "... exists already" where a new file was
// to be made: ": it is a named pipe (FIFO), not a file", ": it is a symbolic link to ..., which
// does not exist" (a link to nothing is in the way too); empty for a file or nothing at all.
QString inTheWay(const QString& path);

}  // namespace pubs::files
