#include "author_component/c_author.h"
#include "platform/com/creation.h"
#include "platform/com/registry_file.h"

#include <QtTest>

using namespace pubs;
using pubs::clerkhall::_cAuthor;
using pubs::clerkhall::kCAuthorClassId;

// An install into a prefix gives a suite that runs from there, with menu entries that pass the
// freedesktop checks, and an uninstall takes back all of it but the user's own files.
class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsProgramsEntriesAndIcons();
    void installedProgramsUseTheInstalledLibrariesAndComponents();
    void uninstallRemovesTheSuiteAndKeepsTheUsersFiles();

private:
    // A prefix with the characters an entry's Exec must escape.
    QString prefix() const { return QDir(prefix_.path()).filePath(QStringLiteral("100% $uite \"q\"")); }
    QString prefixPath(const QString& relative) const { return QDir(prefix()).filePath(relative); }
    QString homePath(const QString& relative) const { return QDir(home_.path()).filePath(relative); }
    static QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);

    QTemporaryDir prefix_;
    QTemporaryDir home_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

namespace {

// The program an entry's Exec starts, read as a desktop reads it: the value's escapes first,
// then those of its quoted argument, then %% as a percent sign.
QString execProgram(const QString& entryPath) {
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString value;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (line.startsWith(u"Exec="))
            value = line.mid(5);
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u's' ? QChar(u' ') : next == u'\\' ? next : QChar(u'?');
        } else {
            unescaped += value[i];
        }
    }
    if (!unescaped.startsWith(u'"') || !unescaped.endsWith(u'"'))
        return {};
    QString argument;
    for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
        if (unescaped[i] == u'\\' && i + 2 < unescaped.size())
            argument += unescaped[++i];
        else if (unescaped[i] == u'%' && i + 2 < unescaped.size() && unescaped[i + 1] == u'%')
            argument += unescaped[i++];
        else if (QStringLiteral("\"`$%").contains(unescaped[i]))
            return {};  // must have been escaped
        else
            argument += unescaped[i];
    }
    return argument;
}

}  // namespace

QString TestInstall::run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + program + u' ' + arguments.join(u' ') + u'\n' +
               QString::fromLocal8Bit(process.readAll());
    return QString::fromLocal8Bit(process.readAll());
}

void TestInstall::initTestCase() {
    env_.insert(QStringLiteral("PUBS_SUITE_HOME"), home_.path());
    env_.remove(QStringLiteral("PUBS_COM_REGISTRY"));
    // The user's own files, which an uninstall must leave alone.
    QFile conf(homePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[server]\nprovider=SQLite\n");
    const QString output = run(QStringLiteral("cmake"),
                               {QStringLiteral("--install"), QStringLiteral(PUBS_BUILD_DIR),
                                QStringLiteral("--prefix"), prefix()},
                               env_);
    QVERIFY2(!output.startsWith(u"FAILED"), qPrintable(output));
}

void TestInstall::installsProgramsEntriesAndIcons() {
    for (const char* file : {"bin/pubs-suite", "bin/penroll", "bin/regsvr", "bin/pubs-admin",
                             "lib/libclerkhall.so", "lib/libpubs_odbc.so", "lib/libpubs_keyring.so",
                             "lib/libpubs_password_hashes.so", "bin/codepickdemo", "bin/CodeValues.mdb", "lib/libcodepick.so",
                             "share/applications/pubs-suite.desktop",
                             "share/applications/pubs-suite-penroll.desktop",
                             "share/icons/hicolor/scalable/apps/pubs-suite.svg",
                             "share/icons/hicolor/48x48/apps/pubs-suite-penroll.png"})
        QVERIFY2(QFileInfo::exists(prefixPath(QString::fromLatin1(file))), file);

    const QStringList entries =
        QDir(prefixPath(QStringLiteral("share/applications"))).entryList({QStringLiteral("*.desktop")});
    QVERIFY(entries.size() > 1);
    for (const QString& entry : entries) {
        const QString path = prefixPath(QStringLiteral("share/applications/") + entry);
        const QString output = run(QStringLiteral("desktop-file-validate"), {path}, env_);
        QVERIFY2(output.isEmpty(), qPrintable(entry + QStringLiteral(": ") + output));
        QSettings desktop(path, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        const QString exec = execProgram(path);
        QVERIFY2(exec.startsWith(prefix()) && QFileInfo(exec).isExecutable(),
                 qPrintable(entry + QStringLiteral(": ") + exec));
        QVERIFY2(QFileInfo::exists(prefixPath(QStringLiteral("share/icons/hicolor/scalable/apps/") +
                                              desktop.value(QStringLiteral("Icon")).toString() +
                                              QStringLiteral(".svg"))),
                 qPrintable(entry));
        // Only the launcher is in the menu; the programs are started from it.
        QCOMPARE(desktop.value(QStringLiteral("NoDisplay")).toBool(), entry != u"pubs-suite.desktop");
    }
}

void TestInstall::installedProgramsUseTheInstalledLibrariesAndComponents() {
    // The installed programs find the installed libraries, not the build tree's.
    const QString libraries = run(QStringLiteral("ldd"), {prefixPath(QStringLiteral("bin/deskfront"))}, env_);
    const QString installedLibraries = QFileInfo(prefixPath(QStringLiteral("lib"))).canonicalFilePath();
    for (const QString& line : libraries.split(u'\n')) {
        if (!line.contains(u"libpubs_"))
            continue;
        const QString path = line.section(QStringLiteral("=> "), 1).section(QStringLiteral(" ("), 0, 0);
        QVERIFY2(QFileInfo(path).canonicalPath() == installedLibraries, qPrintable(line));
    }
    // So does a library loaded at its first use: the ODBC side, when the settings name a server
    // (none listens on port 1, so the connect fails and the window tells why).
    QTemporaryDir serverHome;
    QFile serverSettings(QDir(serverHome.path()).filePath(QStringLiteral("pubs-suite.conf")));
    QVERIFY(serverSettings.open(QIODevice::WriteOnly));
    serverSettings.write("[server]\nprovider=PostgreSQL\nlocation=127.0.0.1:1\n");
    serverSettings.close();
    QProcessEnvironment serverEnv = env_;
    serverEnv.insert(QStringLiteral("PUBS_SUITE_HOME"), serverHome.path());
    serverEnv.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    serverEnv.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const QString started = run(prefixPath(QStringLiteral("bin/penroll")), {}, serverEnv);
    QVERIFY2(!started.startsWith(u"FAILED"), qPrintable(started));
    QString odbcLibrary;
    for (const QString& line : started.split(u'\n'))
        if (line.contains(u"calling init: ") && line.endsWith(u"/libpubs_odbc.so"))
            odbcLibrary = line.section(QStringLiteral("calling init: "), 1);
    QVERIFY2(QFileInfo(odbcLibrary).canonicalPath() == installedLibraries, qPrintable(odbcLibrary));
    // The install registered the installed component in the user's registry, and it loads.
    const com::RegistryFile registry(homePath(QStringLiteral("registry.ini")));
    const auto registration = registry.findClass(kCAuthorClassId);
    QVERIFY(registration);
    QCOMPARE(registration->library, prefixPath(QStringLiteral("lib/libclerkhall.so")));
    qputenv("PUBS_COM_REGISTRY", QFile::encodeName(registry.path()));
    const auto author = com::createInstance<_cAuthor>(kCAuthorClassId);
    QVERIFY(author);
    qunsetenv("PUBS_COM_REGISTRY");
}

void TestInstall::uninstallRemovesTheSuiteAndKeepsTheUsersFiles() {
    const QString output = run(QStringLiteral(PUBS_SOURCE_DIR "/scripts/setup"),
                               {QStringLiteral("uninstall"), prefix()}, env_);
    QVERIFY2(!output.startsWith(u"FAILED"), qPrintable(output));
    QDirIterator left(prefix_.path(), QDir::Files, QDirIterator::Subdirectories);
    while (left.hasNext()) {
        const QString file = left.next();
        QVERIFY2(file.endsWith(u"mimeinfo.cache"), qPrintable(file + QStringLiteral(" is left")));
    }
    QVERIFY(!com::RegistryFile(homePath(QStringLiteral("registry.ini"))).findClass(kCAuthorClassId));
    QVERIFY(QFileInfo::exists(homePath(QStringLiteral("pubs-suite.conf"))));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
