#include "reliability/tests/program_run.h"

#include <QtTest>

using namespace pubs;

// What a start does not need is loaded when it is needed: a program that starts on the embedded
// database loads neither the ODBC driver manager, nor the system keyring, nor libsodium (nor the
// suite's libraries that hold them); a program whose settings name a server loads the ODBC side
// when it connects. What a process loaded is read from the dynamic linker's own account of it
// (LD_DEBUG=files), which names every library whose initialisation it ran.
class TestLazyLibraries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void embeddedStartLoadsNoneOfThem_data();
    void embeddedStartLoadsNoneOfThem();
    void serverConnectLoadsTheOdbcSide();

private:
    // Runs `program` to its first paint with `settings` as its settings file; the libraries
    // it loaded, by file name.
    QStringList librariesLoadedBy(const QString& program, const QByteArray& settings = {});
};

namespace {

const QStringList kLoadedAtNeed = {
    QStringLiteral("libodbc.so"),          QStringLiteral("libodbcinst.so"),
    QStringLiteral("libpubs_odbc.so"),     QStringLiteral("libqt6keychain.so"),
    QStringLiteral("libpubs_keyring.so"),  QStringLiteral("libsodium.so"),
    QStringLiteral("libpubs_password_hashes.so"),
};

bool holds(const QStringList& libraries, const QString& name) {
    return std::any_of(libraries.begin(), libraries.end(),
                       [&](const QString& library) { return library.startsWith(name); });
}

}  // namespace

QStringList TestLazyLibraries::librariesLoadedBy(const QString& program, const QByteArray& settings) {
    QTemporaryDir home;
    if (!settings.isEmpty()) {
        QFile file(home.filePath(QStringLiteral("pubs-suite.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return {};
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PUBS_SUITE_HOME"), home.path());
    environment.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const testing::ProgramRun run = testing::runProgram(program, {}, environment);
    if (!run.ended || run.exitCode != 0)
        qWarning("%s did not end cleanly:\n%s", qPrintable(program), run.output.right(2000).constData());
    QStringList libraries;
    for (const QByteArray& line : run.output.split('\n'))
        if (const qsizetype at = line.indexOf("calling init: "); at >= 0)
            libraries.append(QFileInfo(QString::fromLocal8Bit(line.mid(at + 14).trimmed())).fileName());
    return libraries;
}

void TestLazyLibraries::embeddedStartLoadsNoneOfThem_data() {
    QTest::addColumn<QString>("program");
    // The remote-data programs are not among them: they look in odbc.ini for their data source
    // when they start.
    for (const char* program : {"penroll", "quillbench", "deskfront", "sheafsend", "transaction",
                                "treeroll", "tithelist", "latchmark", "codepickdemo"})
        if (testing::builtPrograms().contains(QString::fromLatin1(program)))
            QTest::newRow(program) << QString::fromLatin1(program);
}

void TestLazyLibraries::embeddedStartLoadsNoneOfThem() {
    QFETCH(QString, program);
    const QStringList libraries = librariesLoadedBy(program);
    QVERIFY2(holds(libraries, QStringLiteral("libsqlite3.so")), qPrintable(libraries.join(u' ')));
    for (const QString& library : kLoadedAtNeed)
        QVERIFY2(!holds(libraries, library), qPrintable(library + QStringLiteral(" is loaded")));
}

void TestLazyLibraries::serverConnectLoadsTheOdbcSide() {
    // No server listens on port 1: the connect fails, and the window shows why.
    const QStringList libraries =
        librariesLoadedBy(QStringLiteral("penroll"), "[server]\nprovider=PostgreSQL\nlocation=127.0.0.1:1\n");
    for (const char* library : {"libpubs_odbc.so", "libodbc.so"})
        QVERIFY2(holds(libraries, QString::fromLatin1(library)), qPrintable(libraries.join(u' ')));
    QVERIFY(!holds(libraries, QStringLiteral("libsodium.so")));
}

QTEST_GUILESS_MAIN(TestLazyLibraries)
#include "tst_lazy_libraries.moc"
