#include "author_component/c_author.h"
#include "platform/com/creation.h"
#include "platform/com/registry_file.h"

#include <QtTest>

#include <sys/stat.h>

using namespace pubs;
using pubs::clerkhall::_cAuthor;
using pubs::clerkhall::kCAuthorClassId;

// An install into a prefix gives a suite that runs from there for every user of the machine,
// with menu entries that pass the freedesktop checks, and an uninstall takes back all of it but
// the user's own files.
class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsProgramsEntriesAndIcons();
    void installedProgramsUseTheInstalledLibrariesAndComponents();
    void anotherUserRunsTheInstalledPrograms();
    void aUsersOwnRegistryComesFirst();
    void theSystemRegistryIsReadableByEveryUser();
    void uninstallRemovesTheSuiteAndKeepsTheUsersFiles();

private:
    // A prefix with the characters an entry's Exec must escape.
    QString prefix() const { return QDir(prefix_.path()).filePath(QStringLiteral("100% $uite \"q\"")); }
    QString prefixPath(const QString& relative) const { return QDir(prefix()).filePath(relative); }
    QString homePath(const QString& relative) const { return QDir(home_.path()).filePath(relative); }
    QString systemRegistry() const { return prefixPath(QStringLiteral("etc/pubs-suite/registry.ini")); }
    QString component(const char* name) const {
        return prefixPath(QStringLiteral("lib/pubs-suite/lib%1.so").arg(QLatin1String(name)));
    }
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
    // A later Exec line replaces an earlier one. Without any, the value stays empty and fails the
    // quote check below.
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
    // A value that does not begin and end with a quote gives an empty string, which the caller's
    // comparison with the prefix rejects.
    if (!unescaped.startsWith(u'"') || !unescaped.endsWith(u'"'))
        return {};
    QString argument;
    // Runs over the inside of the quotes; i + 2 < size keeps a pair from reaching over the closing
    // one. For the test's prefix 100%% gives 100% and \$ gives $.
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

// Another user of the machine: a home of their own with nothing of the suite in it.
class OtherUser {
public:
    OtherUser() {
        env_.remove(QStringLiteral("PUBS_SUITE_HOME"));
        env_.remove(QStringLiteral("PUBS_COM_REGISTRY"));
        const QString home = home_.path();
        env_.insert(QStringLiteral("HOME"), home);
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env_.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env_.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);  // private, as a runtime folder must be
        env_.insert(QStringLiteral("ODBCINI"), home + QStringLiteral("/.odbc.ini"));
        env_.insert(QStringLiteral("PUBS_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    }
    const QProcessEnvironment& environment() const { return env_; }
    QString registry() const { return home_.filePath(QStringLiteral(".config/pubs-suite/registry.ini")); }

    struct Run {
        int exitCode = -1;
        QString messages;  // what the program's message boxes said (ExitAfterFirstPaint)
    };
    // Starts an installed program, which ends once its window has painted.
    Run start(const QString& program, const QStringList& arguments = {}) const {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(program, arguments);
        if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
            return {-1, QStringLiteral("did not end")};
        process.readAllStandardOutput();
        QStringList messages;
        for (const QString& line : QString::fromLocal8Bit(process.readAllStandardError()).split(u'\n'))
            if (line.startsWith(u"Message: ") || !messages.isEmpty())
                messages.append(line);
        return {process.exitCode(), messages.join(u'\n').trimmed()};
    }

private:
    QTemporaryDir home_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
};

}  // namespace

// Failing to start, running for more than two minutes, crashing and a nonzero exit code all return
// a text that begins with FAILED, followed by the command and what it printed. Callers test for
// that prefix or compare the whole output.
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
    // The installed component, loaded here, reads the same settings as the installed programs.
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home_.path()));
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
                             "lib/pubs-suite/libclerkhall.so", "bin/codepickdemo", "bin/CodeValues.mdb",
                             "lib/pubs-suite/libcodepick.so", "lib/pubs-suite/libpubs_sql.so",
                             "lib/pubs-suite/libpubs_odbc.so", "lib/pubs-suite/libpubs_keyring.so",
                             "lib/pubs-suite/libpubs_password_hashes.so",
                             "share/man/man1/penroll.1", "share/man/man1/pubs-suite.1",
                             "share/doc/pubs-suite/copyright",
                             "share/applications/pubs-suite.desktop",
                             "share/applications/pubs-suite-penroll.desktop",
                             "share/icons/hicolor/scalable/apps/pubs-suite.svg",
                             "share/icons/hicolor/48x48/apps/pubs-suite-penroll.png",
                             "share/man/man1/pubs-admin.1.gz", "share/man/man1/regsvr.1.gz",
                             // F1's pages, where the programs look from their folder
                             "share/doc/pubs-suite/launcher.html", "share/doc/pubs-suite/penroll.html",
                             "share/doc/pubs-suite/penroll.png"})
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
        // The class of the program's windows is its name, as the window system has it from Qt.
        QCOMPARE(desktop.value(QStringLiteral("StartupWMClass")).toString(),
                 desktop.value(QStringLiteral("Name")).toString());
        // Only the launcher is in the menu; the programs are started from it.
        QCOMPARE(desktop.value(QStringLiteral("NoDisplay")).toBool(), entry != u"pubs-suite.desktop");
    }

    // Software centres list the suite by its AppStream component, whose entry is the launcher's.
    const QString metainfo = prefixPath(QStringLiteral("share/metainfo/org.pubssuite.PubsSuite.metainfo.xml"));
    const QString validated =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, env_);
    QVERIFY2(!validated.startsWith(u"FAILED"), qPrintable(validated));
    QFile component(metainfo);
    QVERIFY(component.open(QIODevice::ReadOnly));
    QVERIFY(component.readAll().contains("<launchable type=\"desktop-id\">pubs-suite.desktop</launchable>"));
}

void TestInstall::installedProgramsUseTheInstalledLibrariesAndComponents() {
    // Every library lies in the suite's private folder, and every installed program and library
    // finds the suite's libraries there, not in the build tree or the system's folders.
    const QString privateFolder = QFileInfo(prefixPath(QStringLiteral("lib/pubs-suite"))).canonicalFilePath();
    QDirIterator installed(prefix(), QDir::Files, QDirIterator::Subdirectories);
    int checked = 0;
    while (installed.hasNext()) {
        const QString file = installed.next();
        if (file.endsWith(u".so"))
            QVERIFY2(QFileInfo(file).canonicalPath() == privateFolder, qPrintable(file));
        else if (!QFileInfo(file).isExecutable())
            continue;
        const QString libraries = run(QStringLiteral("ldd"), {file}, env_);
        QVERIFY2(!libraries.contains(u"not found"), qPrintable(file + u'\n' + libraries));
        for (const QString& line : libraries.split(u'\n')) {
            if (!line.contains(u"libpubs_"))
                continue;
            const QString path = line.section(QStringLiteral("=> "), 1).section(QStringLiteral(" ("), 0, 0);
            QVERIFY2(QFileInfo(path).canonicalPath() == privateFolder, qPrintable(file + u'\n' + line));
            ++checked;
        }
    }
    QVERIFY(checked > 0);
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
    QVERIFY2(QFileInfo(odbcLibrary).canonicalPath() == privateFolder, qPrintable(odbcLibrary));
    // The install registered the installed components in the registry of its prefix, which
    // every user reads, and wrote nothing into the installing user's own, and they load.
    const com::RegistryFile registry(systemRegistry());
    const auto registration = registry.findClass(kCAuthorClassId);
    QVERIFY(registration);
    QCOMPARE(registration->library, component("clerkhall"));
    QVERIFY(!QFileInfo::exists(homePath(QStringLiteral("registry.ini"))));
    qputenv("PUBS_COM_REGISTRY", QFile::encodeName(registry.path()));
    const auto author = com::createInstance<_cAuthor>(kCAuthorClassId);
    QVERIFY(author);
    qunsetenv("PUBS_COM_REGISTRY");
}

// Deskfront and Codepickdemo, which load the components, run for a user who has never set up
// anything: the system registry serves them.
void TestInstall::anotherUserRunsTheInstalledPrograms() {
    const OtherUser user;
    for (const char* program : {"bin/deskfront", "bin/codepickdemo"}) {
        const OtherUser::Run started = user.start(prefixPath(QLatin1String(program)));
        QVERIFY2(started.exitCode == 0 && started.messages.isEmpty(),
                 qPrintable(QStringLiteral("%1 ended with %2: %3")
                                .arg(QLatin1String(program)).arg(started.exitCode).arg(started.messages)));
    }
    QVERIFY(!QFileInfo::exists(user.registry()));
}

// A user's own registry is read before the system's: what it names is what loads, and it may
// add what the system registry lacks.
void TestInstall::aUsersOwnRegistryComesFirst() {
    const OtherUser user;
    const QString regsvr = prefixPath(QStringLiteral("bin/regsvr"));
    const QString codepickdemo = prefixPath(QStringLiteral("bin/codepickdemo"));
    QVERIFY2(!run(regsvr, {QStringLiteral("-u"), QStringLiteral("--system"), component("codepick")}, env_)
                  .startsWith(u"FAILED"), "unregistering Codepick");

    // Registered nowhere: the message names both registries and how to register.
    OtherUser::Run started = user.start(codepickdemo);
    QCOMPARE(started.exitCode, 1);
    for (const QString& expected : {user.registry(), systemRegistry(), QStringLiteral("regsvr --system LIBRARY")})
        QVERIFY2(started.messages.contains(expected), qPrintable(started.messages));

    // Added by the user, for the user.
    const QString registered = run(regsvr, {component("codepick")}, user.environment());
    QVERIFY2(registered.contains(user.registry()), qPrintable(registered));
    started = user.start(codepickdemo);
    QVERIFY2(started.exitCode == 0 && started.messages.isEmpty(), qPrintable(started.messages));

    // The user's entry for Clerkhall's class wins over the system's: here it names a library
    // that lacks the class, so Deskfront says so.
    com::RegistryFile(user.registry())
        .registerServer({{kCAuthorClassId, component("codepick"), QStringLiteral("Apartment"), {}, {}, {}}}, {});
    started = user.start(prefixPath(QStringLiteral("bin/deskfront")));
    const QString lacksTheClass = QStringLiteral("The library %1 does not provide class").arg(component("codepick"));
    QVERIFY2(started.messages.contains(lacksTheClass), qPrintable(started.messages));

    QVERIFY2(!run(regsvr, {QStringLiteral("--system"), component("codepick")}, env_).startsWith(u"FAILED"),
             "registering Codepick again");
}

// regsvr --system makes the registry and its folder readable to every user, whatever the umask
// of the administrator who runs it. A copy of the installed regsvr in a prefix of its own writes
// that prefix's registry.
void TestInstall::theSystemRegistryIsReadableByEveryUser() {
    const QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkpath(QStringLiteral("bin")));
    const QString regsvr = other.filePath(QStringLiteral("bin/regsvr"));
    QVERIFY(QFile::copy(prefixPath(QStringLiteral("bin/regsvr")), regsvr));
    QVERIFY(QFile::link(prefixPath(QStringLiteral("lib")), other.filePath(QStringLiteral("lib"))));
    QProcess process;
    process.setChildProcessModifier([] { umask(077); });
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(regsvr, {QStringLiteral("--system"), component("clerkhall")});
    QVERIFY(process.waitForFinished(30'000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    const QString registry = other.filePath(QStringLiteral("etc/pubs-suite/registry.ini"));
    QVERIFY2(process.exitCode() == 0 && output.contains(QStringLiteral(" in ") + registry), qPrintable(output));
    const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCOMPARE(QFile::permissions(registry) & everyoneReads, everyoneReads);
    const auto everyoneEnters = everyoneReads | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(QFileInfo(registry).path()) & everyoneEnters, everyoneEnters);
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
    QVERIFY(!QFileInfo::exists(systemRegistry()));
    QVERIFY(QFileInfo::exists(homePath(QStringLiteral("pubs-suite.conf"))));
}

// No test here opens a window, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
