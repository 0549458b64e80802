#include "reliability/tests/program_run.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pubs;

// The search with which the secrets test looks for a password in what the programs wrote
// (testing::filesHolding): it finds a needle in the files of the folders it is given and stays
// out of what no program writes, so it neither blocks nor reads without end.
class TestLeakSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsWhatAProgramWroteAndNoMore_data();
    void findsWhatAProgramWroteAndNoMore();
};

namespace {

const QByteArray kNeedle = "needle-" + QUuid::createUuid().toByteArray(QUuid::Id128);

// The bytes this process has read so far (rchar of /proc/self/io).
qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    io.open(QIODevice::ReadOnly);
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

enum class Where { File, Fifo, SparseFileEnd, AnotherFileSystem, Procfs };

}  // namespace

void TestLeakSearch::findsWhatAProgramWroteAndNoMore_data() {
    QTest::addColumn<Where>("where");
    QTest::addColumn<bool>("found");
    QTest::newRow("a file of the folder's") << Where::File << true;
    QTest::newRow("a FIFO") << Where::Fifo << false;
    QTest::newRow("past the bytes read of a file") << Where::SparseFileEnd << false;
    QTest::newRow("another file system in the folder") << Where::AnotherFileSystem << false;
    QTest::newRow("procfs") << Where::Procfs << false;
}

void TestLeakSearch::findsWhatAProgramWroteAndNoMore() {
    QFETCH(Where, where);
    QFETCH(bool, found);
    QTemporaryDir folder;
    QString searched = folder.path();
    QFile file;
    switch (where) {
    case Where::File:
        file.setFileName(folder.filePath(QStringLiteral("log/program.log")));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("log"))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("before " + kNeedle + " after");
        break;
    case Where::Fifo:
        // Nobody writes to it: opened for reading, it would block for good.
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        break;
    case Where::SparseFileEnd:
        // 8 GiB that take no room, with the needle at the end.
        file.setFileName(folder.filePath(QStringLiteral("sparse")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.seek(qint64(8) << 30));
        file.write(kNeedle);
        break;
    case Where::AnotherFileSystem: {
        // /dev/shm (tmpfs) lies in /dev (devtmpfs).
        struct stat dev {}, shm {};
        if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
            QSKIP("/dev/shm is not a file system of its own here");
        file.setFileName(QStringLiteral("/dev/shm/pubs-leak-search-") + QString::fromLatin1(kNeedle));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kNeedle);
        searched = QStringLiteral("/dev");
        break;
    }
    case Where::Procfs:
        // This process's environment, in /proc/self/environ.
        qputenv("PUBS_LEAK_SEARCH_NEEDLE", kNeedle);
        searched = QStringLiteral("/proc/self");
        break;
    }
    file.close();

    const qint64 before = bytesRead();
    const QStringList holding =
        testing::filesHolding(searched, {kNeedle}, QDateTime::currentDateTime().addSecs(-60));
    const qint64 read = bytesRead() - before;
    if (where == Where::AnotherFileSystem)
        file.remove();
    QCOMPARE(!holding.isEmpty(), found);
    QVERIFY2(read <= 2 * testing::kSearchedBytes, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
}

QTEST_GUILESS_MAIN(TestLeakSearch)
#include "tst_leak_search.moc"
