#include "reliability/tests/program_run.h"

#include <QtTest>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

using namespace pubs;

// Every program of the suite holds a password in its memory (the environment's PUBS_PASSWORD,
// what a login dialog was given, the connection's copies), and a core dump or a look into its
// memory by another process of the user would show it. Started as a user starts them, whose
// shell allows core dumps, the programs and pubs-admin each keep their memory to themselves.
class TestPrivateMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void programsKeepTheirMemoryToThemselves_data();
    void programsKeepTheirMemoryToThemselves();

private:
    // A server that takes connections and never answers (the system accepts them for it):
    // pubs-admin waits on it with the password in its memory.
    int silentServer_ = -1;
    quint16 silentPort_ = 0;
    QTemporaryDir home_;
};

void TestPrivateMemory::initTestCase() {
    QVERIFY(home_.isValid());
    silentServer_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(silentServer_ >= 0 && ::bind(silentServer_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(silentServer_, 16) == 0 &&
            ::getsockname(silentServer_, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    silentPort_ = ntohs(address.sin_port);
}

void TestPrivateMemory::cleanupTestCase() {
    if (silentServer_ >= 0)
        ::close(silentServer_);
}

void TestPrivateMemory::programsKeepTheirMemoryToThemselves_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    for (const QString& program : testing::builtPrograms() + QStringList{QStringLiteral("pubs-suite")})
        QTest::newRow(qPrintable(program)) << program << QStringList();
    QTest::newRow("pubs-admin") << "pubs-admin"
                                << QStringList{QStringLiteral("create-server"), QStringLiteral("--host"),
                                               QStringLiteral("127.0.0.1:%1").arg(silentPort_),
                                               QStringLiteral("--user"), QStringLiteral("ann")};
}

void TestPrivateMemory::programsKeepTheirMemoryToThemselves() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(folder), home_.filePath(QString::fromLatin1(folder).toLower()));
    environment.insert(QStringLiteral("PUBS_PASSWORD"), QStringLiteral("a password of the user's"));
    environment.remove(QStringLiteral("PUBS_SUITE_HOME"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Under root it runs without the capability to trace others, as a user's processes do,
        // which memoryExposure() compares with its own.
        if (::geteuid() == 0)
            ::prctl(PR_CAPBSET_DROP, CAP_SYS_PTRACE, 0, 0, 0);
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
    });
    process.start(QDir(testing::programFolder()).filePath(program), arguments);
    QVERIFY(process.waitForStarted());
    // Until main() has run, the process is the loader's: it is looked at until it is private.
    testing::MemoryExposure exposure;
    QElapsedTimer clock;
    clock.start();
    do {
        exposure = testing::memoryExposure(process.processId());
        if (!exposure.readable && exposure.coreLimit == u"0 0")
            break;
    } while (!process.waitForFinished(20) && clock.elapsed() < 10000);
    const bool ended = process.state() == QProcess::NotRunning;
    process.kill();
    process.waitForFinished(-1);
    QVERIFY2(!ended, qPrintable(program + QStringLiteral(" ended: ") + QString::fromLocal8Bit(process.readAll())));
    QVERIFY2(!exposure.readable, qPrintable(program + QStringLiteral("'s memory is open to the user's other processes")));
    QCOMPARE(exposure.coreLimit, QStringLiteral("0 0"));
}

QTEST_GUILESS_MAIN(TestPrivateMemory)
#include "tst_private_memory.moc"
