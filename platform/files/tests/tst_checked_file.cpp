/*
 * Puts CheckedFile and inTheWay() before real things made in a temporary folder. A table row names
 * a Thing, whether it opens and the expected problem text; make() builds that Thing at the path,
 * and the test compares what CheckedFile reports with the row. A new Thing therefore needs an
 * enumerator, a case in make() and a row. A second test writes to a file after it was opened, to
 * pin down that the size taken at the open bounds later reads.
 */
#include "platform/files/checked_file.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace pubs::files;

// What a CheckedFile makes of each thing that can stand at a path, each found at once: a named
// pipe or a device is refused without a read, which would wait for a writer for ever or never
// end.
class TestCheckedFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this table by its _data suffix and runs whatStandsAtThePath() once per row, so
    // the two names must change together.
    void whatStandsAtThePath_data();
    void whatStandsAtThePath();
    void aFileReadsAsItWasOpened();
};

namespace {

enum class Thing { Nothing, File, LinkToFile, Folder, Fifo, Device, LinkToDevice, DanglingLink, Socket, TooLarge };

// Both sides of the limit are tried: 64 bytes open, since only a size above the limit is refused,
// and 65 do not.
constexpr qint64 kLimit = 64;

// Makes `thing` at `path`; `other` is a second free path beside it.
void make(Thing thing, const QString& path, const QString& other) {
    const QByteArray name = QFile::encodeName(path);
    // The QFile closes when the lambda returns, so the bytes are in the file before a CheckedFile
    // looks at its size.
    const auto file = [](const QString& at, qsizetype size) {
        QFile out(at);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'x'));
    };
    switch (thing) {
    case Thing::Nothing: break;
    case Thing::File: file(path, kLimit); break;
    case Thing::TooLarge: file(path, kLimit + 1); break;
    case Thing::LinkToFile:
        file(other, 3);
        QVERIFY(QFile::link(other, path));
        break;
    case Thing::Folder: QVERIFY(QDir().mkdir(path)); break;
    case Thing::Fifo: QVERIFY(::mkfifo(name.constData(), 0600) == 0); break;
    // Device is a link as well, so its expected text names the link's target.
    case Thing::Device: QVERIFY(QFile::link(QStringLiteral("/dev/null"), path)); break;
    case Thing::LinkToDevice: QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); break;
    // Nothing was made at `other`, which leaves the link without a target.
    case Thing::DanglingLink: QVERIFY(QFile::link(other, path)); break;
    case Thing::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the array holds leaves the last zero of the cleared address
        // as the terminator.
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        QVERIFY(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);  // the socket file stays
        break;
    }
    }
}

}  // namespace

// Stands outside the namespaces because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Thing)

void TestCheckedFile::whatStandsAtThePath_data() {
    QTest::addColumn<Thing>("thing");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("problem");  // with %2 for the second path
    QTest::newRow("nothing") << Thing::Nothing << false << QString();
    QTest::newRow("a file at the limit") << Thing::File << true << QString();
    QTest::newRow("a link to a file") << Thing::LinkToFile << true << QString();
    QTest::newRow("a file past the limit") << Thing::TooLarge << false
                                           << QStringLiteral("it holds 65 bytes, more than the 64 that such a file may hold");
    QTest::newRow("a folder") << Thing::Folder << false << QStringLiteral("it is a folder, not a file");
    QTest::newRow("a named pipe") << Thing::Fifo << false << QStringLiteral("it is a named pipe (FIFO), not a file");
    QTest::newRow("a link to /dev/null") << Thing::Device << false
                                         << QStringLiteral("it is a symbolic link to /dev/null, which is a device, not a file");
    QTest::newRow("a link to /dev/zero") << Thing::LinkToDevice << false
                                         << QStringLiteral("it is a symbolic link to /dev/zero, which is a device, not a file");
    QTest::newRow("a link to nothing") << Thing::DanglingLink << false
                                       << QStringLiteral("it is a symbolic link to %2, which does not exist");
    // The open itself fails for a socket, so this row covers the text found through stat(), not
    // through the descriptor.
    QTest::newRow("a socket") << Thing::Socket << false << QStringLiteral("it is a socket, not a file");
}

void TestCheckedFile::whatStandsAtThePath() {
    QFETCH(Thing, thing);
    QFETCH(bool, opens);
    QFETCH(QString, problem);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file"));
    const QString other = folder.filePath(QStringLiteral("other"));
    make(thing, path, other);
    // A failed QVERIFY in make() returns from make() or its lambda only, so the failure has to be
    // looked up here.
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer clock;
    clock.start();
    const CheckedFile file(path, kLimit);
    QCOMPARE(file.missing(), thing == Thing::Nothing);
    QCOMPARE(file.isOpen(), opens);
    // replace() changes `problem` in place, so the check of inTheWay() below already compares with
    // the real second path.
    QCOMPARE(file.problem(), problem.replace(QStringLiteral("%2"), other));
    QCOMPARE(file.contents().size(), opens ? file.size() : 0);
    // A file is no obstacle to be described, whatever its size.
    const bool obstacle = !problem.isEmpty() && thing != Thing::TooLarge;
    QCOMPARE(inTheWay(path), obstacle ? QStringLiteral(": ") + problem : QString());
    QVERIFY(clock.elapsed() < 5000);
}

// The size is the one the file had at its open: a file that grows meanwhile is read no further.
void TestCheckedFile::aFileReadsAsItWasOpened() {
    const QTemporaryDir folder;
    QFile out(folder.filePath(QStringLiteral("file")));
    // Unbuffered, so that the ten bytes are in the file when CheckedFile takes its size; buffered
    // ones could still be missing.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    out.write("0123456789");
    const CheckedFile file(out.fileName(), kLimit);
    out.write(QByteArray(1000, 'x'));
    QCOMPARE(file.size(), 10);
    QCOMPARE(file.contents(), QByteArray("0123456789"));
    QCOMPARE(file.read(4, 3), QByteArray("456"));
    // Two bytes remain from offset 8, so 100 is cut to 2.
    QCOMPARE(file.read(8, 100), QByteArray("89"));
    // 10 - 20 is negative and is raised to 0, which gives an empty result.
    QCOMPARE(file.read(20, 5), QByteArray());
}

QTEST_GUILESS_MAIN(TestCheckedFile)
#include "tst_checked_file.moc"
