/*
 * Tests the component registry from two sides: by running the regsvr program and inspecting the
 * file it leaves, and by asking the runtime to create objects from registries written by hand.
 * Each test except the one on environment variables starts with its own ScopedRegistry, and both
 * regsvr and the in-process lookups work on that file. The table-driven tests take their rows from
 * the matching _data functions; rows that need an unloadable library name it by a placeholder,
 * which withDamagedLibraries replaces with a real path. Failures are checked by exit code or
 * status, by message text, and by what did or did not happen to the registry file.
 */
#include "platform/com/creation.h"
#include "platform/com/registry_file.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/com/tests/test_component/counter.h"

#include <QtTest>

using namespace pubs::com;
using namespace pubs::com::testing;

// Lets Guid be the type of a test data column, which unusableRegistryEntries_data needs for its
// class id. The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(pubs::com::Guid)

namespace {

// Files with a library's name that cannot be loaded, in the registry's folder, each named in
// `text` by its placeholder: %NOTALIB% holds text; %TRUNCATED% is the test component cut to
// its first page (headers whole, segments cut), %HEADERONLY% to its ELF header; %OTHERMACHINE%
// claims the other word size.
QByteArray withDamagedLibraries(QByteArray text, const ScopedRegistry& registry) {
    // The damaged files are derived from the real test component, so each differs from a loadable
    // library in one known way. They are written on every call, whether or not the text names
    // them.
    QFile component(QStringLiteral(PUBS_TEST_COMPONENT));
    const QByteArray library = component.open(QIODevice::ReadOnly) ? component.readAll() : QByteArray();
    QByteArray otherMachine = library;
    // Only this one byte of the identification changes, 2 to 1 or 1 to 2. The file keeps its full
    // length, so it must be refused for its machine and not for being truncated.
    otherMachine[4] = otherMachine[4] == 2 ? 1 : 2;  // EI_CLASS: 32 or 64 bits
    // 64 bytes is the size of a 64-bit ELF header, so in HEADERONLY the header can be read but
    // everything it points to lies past the end of the file.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"NOTALIB", "this is text, not a shared library\n"},
        {"TRUNCATED", library.left(4096)},
        {"HEADERONLY", library.left(64)},
        {"OTHERMACHINE", otherMachine},
    };
    for (const auto& [name, contents] : damaged) {
        // The name is lower-cased, so TRUNCATED becomes libtruncated.so. Expected messages in the
        // data tables spell out these file names, so a change here has to be made there too.
        const QString path = registry.folder() + QStringLiteral("/lib%1.so").arg(QString::fromLatin1(name).toLower());
        QFile file(path);
        // The QFile goes out of scope at the end of each round, which flushes and closes it before
        // regsvr or the runtime opens the library.
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        // Text without a placeholder comes back unchanged, so callers can pass every argument or
        // registry text through here without checking it first.
        text.replace('%' + QByteArray(name) + '%', QFile::encodeName(path));
    }
    return text;
}

}  // namespace

// The registry file, regsvr, and what creation makes of a registry it cannot use.
class TestComRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registrationWritesTheClassAndTypeLibraryEntries();
    // Qt Test calls the function with the _data suffix first and then runs the test once per row.
    // The two names must stay in step, or the test runs without its rows.
    void registerThenUnregisterRestoresTheFile_data();
    void registerThenUnregisterRestoresTheFile();
    void registeringAgainReplacesTheEntriesInPlace();
    void unregisteringLeavesAnotherCopysEntries();
    void regsvrReportsFailures_data();
    void regsvrReportsFailures();
    void regsvrRefusesToOverwriteADamagedRegistry();
    void regsvrHelpAndVersion_data();
    void regsvrHelpAndVersion();
    void unusableRegistryEntries_data();
    void unusableRegistryEntries();
    void textThatIsNeitherProgIdNorClassId();
    void registryPathFollowsTheEnvironment();
};

void TestComRegistry::registrationWritesTheClassAndTypeLibraryEntries() {
    ScopedRegistry registry;
    const QFileInfo component(testComponent());
    // Given by file name only: the library writes the absolute path it finds for itself.
    const RegsvrRun run = runRegsvr({QStringLiteral("--registry"), registry.path(), component.fileName()},
                                    component.absolutePath());
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(u"Registered"), qPrintable(run.output));

    // Reads the file afresh after regsvr has ended, so the checks see what reached the disk.
    const RegistryFile file(registry.path());
    const auto counter = file.findClass(kCounterClassId);
    // QVERIFY returns from the test when it fails, so the dereferences below are reached only with
    // an entry in hand. The type library lookup further down relies on the same thing.
    QVERIFY(counter);
    QCOMPARE(counter->library, component.absoluteFilePath());
    QCOMPARE(counter->threadingModel, QStringLiteral("Apartment"));
    QCOMPARE(counter->progId, QString::fromUtf16(kCounterProgId));
    QCOMPARE(counter->typeLibrary, kTypeLibraryId);
    // The ProgID is deliberately spelled in a different case from the registered
    // PubsComTest.Broken: the lookup must ignore case. It also shows that a class whose creation
    // always fails is still registered.
    QCOMPARE(file.findProgId(u"pubscomtest.BROKEN"), kBrokenClassId);
    const auto typeLibrary = file.findTypeLibrary(kTypeLibraryId);
    QVERIFY(typeLibrary);
    QCOMPARE(typeLibrary->name, QStringLiteral("PubsComTest"));
    QCOMPARE(typeLibrary->version, QStringLiteral("1.0"));
    QCOMPARE(typeLibrary->library, component.absoluteFilePath());
}

void TestComRegistry::registerThenUnregisterRestoresTheFile_data() {
    // A separate flag is needed because empty contents alone could mean either a missing file or
    // an empty one.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("no registry yet") << false << QByteArray();
    // The contents mix what a rewrite could easily normalise: both comment styles, spaces around
    // one equals sign, a blank line, and CRLF endings that change to plain LF in the last section.
    // The round trip must give back these exact bytes.
    QTest::newRow("other components, comments, CRLF")
        << true
        << QByteArray("; written by hand\r\n"
                      "[Class {D7AD0408-DCB0-11D1-A8E4-002078124F06}]\r\n"
                      "Library = /opt/pubs/libclerkhall.so\r\n"
                      "ThreadingModel=Apartment\r\n"
                      "\r\n"
                      "# the control library\r\n"
                      "[Class {EF50C1D2-C73B-11D1-83D0-002078124F06}]\n"
                      "Library=/opt/pubs/libcodepick.so\n");
}

void TestComRegistry::registerThenUnregisterRestoresTheFile() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, contents);
    ScopedRegistry registry;
    if (exists)
        registry.write(contents);

    RegsvrRun run = runRegsvr({QStringLiteral("--registry"), registry.path(), testComponent()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    // Proves that the first run really added the class; otherwise a regsvr that did nothing would
    // pass the comparison at the end.
    QVERIFY(RegistryFile(registry.path()).findClass(kCounterClassId));
    if (exists)
        QVERIFY(RegistryFile(registry.path()).findClass(*Guid::parse(u"{D7AD0408-DCB0-11D1-A8E4-002078124F06}")));

    run = runRegsvr({QStringLiteral("-u"), QStringLiteral("--registry"), registry.path(), testComponent()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(u"Unregistered"), qPrintable(run.output));
    // Unregistering the last entries must delete a file that registration created, yet keep one
    // that was there before. In the first row, read() is expected to give an empty array for the
    // missing file.
    QCOMPARE(QFileInfo::exists(registry.path()), exists);
    QCOMPARE(registry.read(), contents);
}

void TestComRegistry::registeringAgainReplacesTheEntriesInPlace() {
    ScopedRegistry registry;
    const QStringList arguments{QStringLiteral("--registry"), registry.path(), testComponent()};
    QCOMPARE(runRegsvr(arguments).exitCode, 0);
    const QByteArray once = registry.read();
    QCOMPARE(runRegsvr(arguments).exitCode, 0);
    // Comparing whole files catches duplicated sections, entries moved to another place and blank
    // lines that pile up with each registration.
    QCOMPARE(registry.read(), once);
}

// Two installs register the same classes; uninstalling the one that registered first must not
// take the classes away from the other, which registered them last.
void TestComRegistry::unregisteringLeavesAnotherCopysEntries() {
    ScopedRegistry registry;
    // The sections carry the same class and type library ids as the test component and differ in
    // the library path, so the path is what must decide whose entries they are.
    const QByteArray other = QStringLiteral("[Class %1]\nLibrary=/opt/other/libcounter.so\nThreadingModel=Apartment\n\n"
                                            "[TypeLib %2]\nName=PubsComTest\nVersion=1.0\nLibrary=/opt/other/libcounter.so\n")
                                 .arg(kCounterClassId.toString(), kTypeLibraryId.toString())
                                 .toUtf8();
    registry.write(other);
    const RegsvrRun run =
        runRegsvr({QStringLiteral("-u"), QStringLiteral("--registry"), registry.path(), testComponent()});
    // Finding nothing of its own to remove counts as success, not as a failure.
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QCOMPARE(registry.read(), other);
}

// Exit code 1 means the command was understood but the work failed; 2 means the command line
// itself was wrong. The rows give only the arguments that follow the --registry option added by
// the test body.
void TestComRegistry::regsvrReportsFailures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing library") << QStringList{QStringLiteral("/nonexistent/libnothing.so")} << 1
                                     << QStringLiteral("does not exist");
    QTest::newRow("not a library") << QStringList{QStringLiteral("%NOTALIB%")} << 1
                                   << QStringLiteral("cannot load");
    QTest::newRow("truncated library") << QStringList{QStringLiteral("%TRUNCATED%")} << 1
                                       << QStringLiteral("libtruncated.so: it is truncated");
    // This library loads without trouble, so the row gets past the load check and fails only on
    // the missing export.
    QTest::newRow("library without entry points") << QStringList{QStringLiteral(PUBS_TEST_PLAIN_LIBRARY)} << 1
                                                  << QStringLiteral("has no DllRegisterServer");
    QTest::newRow("unregister without entry points")
        << QStringList{QStringLiteral("-u"), QStringLiteral(PUBS_TEST_PLAIN_LIBRARY)} << 1
        << QStringLiteral("has no DllUnregisterServer");
    // No one, root included, can make a file in /proc: it stands for a read-only folder.
    QTest::newRow("read-only registry folder")
        << QStringList{QStringLiteral("--registry"), QStringLiteral("/proc/pubs-registry.ini"), testComponent()}
        << 1 << QStringLiteral("its folder /proc is read-only");
    // With no arguments of its own, the row runs regsvr with just the --registry option, which
    // must not pass for a complete command.
    QTest::newRow("no library") << QStringList{} << 2 << QStringLiteral("usage:");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("-x"), testComponent()} << 2
                                    << QStringLiteral("unknown option -x");
    // The row gives only --system; the conflicting --registry is the one the test body puts in
    // front.
    QTest::newRow("two registries") << QStringList{QStringLiteral("--system"), testComponent()} << 2
                                    << QStringLiteral("--system and --registry name two registries");
}

void TestComRegistry::regsvrReportsFailures() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ScopedRegistry registry;
    // Changes the row's local copy of the list. The damaged libraries land in the scoped
    // registry's folder, so this has to follow the creation of the registry.
    for (QString& argument : arguments)
        argument = QString::fromUtf8(withDamagedLibraries(argument.toUtf8(), registry));

    const RegsvrRun run = runRegsvr(QStringList{QStringLiteral("--registry"), registry.path()} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.output.contains(message), qPrintable(run.output));
    // Whatever the reason for the failure, no registry file may be left behind, not even an empty
    // one.
    QVERIFY(!QFileInfo::exists(registry.path()));
}

void TestComRegistry::regsvrRefusesToOverwriteADamagedRegistry() {
    ScopedRegistry registry;
    const QByteArray damaged("[Class {D7AD0408-DCB0-11D1-A8E4-002078124F06}]\nLibrary=/x.so\n\x01\x02 binary\n");
    registry.write(damaged);
    const RegsvrRun run = runRegsvr({QStringLiteral("--registry"), registry.path(), testComponent()});
    // The failure must be reported as kRegistryReadError, whose number appears in the output:
    // regsvr has to stop when reading, before it writes anything.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(u"0x80040150") && run.output.contains(u"damaged at line 3"),
             qPrintable(run.output));
    // Rewriting from the part that could be read would lose the rest, so the file must stay the
    // same byte for byte.
    QCOMPARE(registry.read(), damaged);
}

void TestComRegistry::regsvrHelpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    // The test compares only the start of the output, so the help text can grow after this point
    // without breaking the rows.
    const QString help = QStringLiteral("usage: regsvr [-u] [--system | --registry FILE] LIBRARY\nRegisters a component library");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("short help") << QStringList{QStringLiteral("-h")} << help;
    // Asking for help wins over the other arguments: neither -u without a library nor a valid
    // library changes what is printed.
    QTest::newRow("help to unregister") << QStringList{QStringLiteral("-u"), QStringLiteral("--help")} << help;
    QTest::newRow("help with a library") << QStringList{QStringLiteral("--help"), testComponent()} << help;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringLiteral("regsvr " PUBS_VERSION "\n");
}

// They print and end regsvr, which registers nothing.
void TestComRegistry::regsvrHelpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    ScopedRegistry registry;
    const RegsvrRun run = runRegsvr(QStringList{QStringLiteral("--registry"), registry.path()} + arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.startsWith(output), qPrintable(run.output));
    QVERIFY(!QFileInfo::exists(registry.path()));
}

void TestComRegistry::unusableRegistryEntries_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<Guid>("clsid");
    // The column is an int because Status is a 32-bit signed integer; QFETCH needs the same type
    // that the column was declared with.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const Guid counter = kCounterClassId;
    const Guid other = *Guid::parse(u"{00000000-1111-2222-3333-444444444444}");
    const QByteArray section = "[Class " + kCounterClassId.toString().toLatin1() + "]\n";
    QTest::newRow("no registry file") << QByteArray() << counter << kClassNotRegistered
                                      << QStringLiteral("is not registered");
    QTest::newRow("unknown class id") << section + "Library=/x.so\n" << other << kClassNotRegistered
                                      << QStringLiteral("is not registered");
    QTest::newRow("what to do") << QByteArray() << counter << kClassNotRegistered
                                << QStringLiteral("register the library that provides it with regsvr");
    QTest::newRow("no library named") << section + "ProgID=PubsComTest.Counter\n" << counter
                                      << kClassNotRegistered << QStringLiteral("names no library");
    // A relative path must be refused outright as an unusable registration, with
    // kClassNotRegistered, and not handed to the loader, which would give kErrorInLibrary.
    QTest::newRow("relative library path") << section + "Library=libpubs_com_test_component.so\n" << counter
                                           << kClassNotRegistered << QStringLiteral("relative library path");
    QTest::newRow("missing file") << section + "Library=/nonexistent/libcounter.so\n" << counter
                                  << kErrorInLibrary << QStringLiteral("there is no such file");
    QTest::newRow("not a library") << section + "Library=%NOTALIB%\n" << counter << kErrorInLibrary
                                   << QStringLiteral("libnotalib.so cannot be loaded: it is not a shared library");
    QTest::newRow("truncated library") << section + "Library=%TRUNCATED%\n" << counter << kErrorInLibrary
                                       << QStringLiteral("libtruncated.so cannot be loaded: it is truncated");
    QTest::newRow("ELF header only") << section + "Library=%HEADERONLY%\n" << counter << kErrorInLibrary
                                     << QStringLiteral("libheaderonly.so cannot be loaded: it is truncated");
    QTest::newRow("library of another machine") << section + "Library=%OTHERMACHINE%\n" << counter
                                                << kErrorInLibrary
                                                << QStringLiteral("it is built for another kind of machine");
    QTest::newRow("library without entry points") << section + "Library=" PUBS_TEST_PLAIN_LIBRARY "\n"
                                                  << counter << kErrorInLibrary
                                                  << QStringLiteral("no entry point DllGetClassObject");
    // Here the library is sound and loads, but it is registered under an id it does not implement,
    // so the refusal comes from the library's side as kClassNotAvailable.
    QTest::newRow("library without the class")
        << "[Class " + other.toString().toLatin1() + "]\nLibrary=" PUBS_TEST_COMPONENT "\n" << other
        << kClassNotAvailable << QStringLiteral("does not provide class");
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // The literal is split after \x7f because the E that follows would otherwise be read as
    // another hex digit.
    QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00\x00", 10) << counter
                             << kRegistryReadError << QStringLiteral("damaged at line 1: it is not text");
    // The byte EC starts a three-byte UTF-8 sequence that never continues, so the file looks like
    // one cut off in the middle of a character.
    QTest::newRow("text cut short at the end") << section + "Library=/x.so\n\xec" << counter
                                               << kRegistryReadError
                                               << QStringLiteral("damaged at line 3: it is not text");
    QTest::newRow("a line that is no entry") << section + "Library=/x.so\nthis line means nothing\n"
                                             << counter << kRegistryReadError
                                             << QStringLiteral("damaged at line 3");
    // The valid section after the stray entry does not rescue the file; one misplaced line makes
    // the whole registry unreadable.
    QTest::newRow("entry before any section") << "Library=/x.so\n" + section << counter
                                              << kRegistryReadError
                                              << QStringLiteral("before the first [section]");
}

void TestComRegistry::unusableRegistryEntries() {
    QFETCH(QByteArray, contents);
    QFETCH(Guid, clsid);
    QFETCH(int, status);
    QFETCH(QString, message);
    ScopedRegistry registry;
    contents = withDamagedLibraries(contents, registry);
    // Empty contents mean that no file is written at all, so those rows test a missing registry
    // and not an empty one.
    if (!contents.isEmpty())
        registry.write(contents);

    ComPtr<_Counter> counter;
    const Status result = createInstance(clsid, iidOf<_Counter>(), counter.putVoid());
    QCOMPARE(result, status);
    // A failed creation must leave the caller's pointer null, so nobody releases or calls through
    // a leftover value.
    QVERIFY(!counter);
    // Fetches the description that belongs to the failure just returned, so it comes directly
    // after that call, with no other component call between them.
    const ComError error = ComError::fromErrorInfo(result);
    QVERIFY2(error.description().contains(message), qPrintable(error.description()));
}

void TestComRegistry::textThatIsNeitherProgIdNorClassId() {
    ScopedRegistry registry;
    // Registers the component first, so the failures below are about the text given and not about
    // a missing registry.
    QCOMPARE(runRegsvr({QStringLiteral("--registry"), registry.path(), testComponent()}).exitCode, 0);

    Guid clsid;
    QCOMPARE(clsidFromProgId(u"PubsComTest.Nothing", &clsid), kBadClassString);
    const QString description = ComError::fromErrorInfo(kBadClassString).description();
    // The message must give the user all three: the name that was looked up, the registry file
    // that was searched and what to do about it.
    for (const QString& named : {QStringLiteral("PubsComTest.Nothing"), registry.path(),
                                 QStringLiteral("register the library that provides it with regsvr")})
        QVERIFY2(description.contains(named), qPrintable(description));
    ComPtr<IUnknown> object;
    QCOMPARE(createInstance(u"not a {guid}", iidOf<IUnknown>(), object.putVoid()), kBadClassString);
    QVERIFY(!object);

    // A class id written as text is taken as one, registered or not.
    QCOMPARE(clsidFromProgId(u"{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E99}", &clsid), kOk);
    // This id ends in 99 and belongs to none of the test component's classes. Success here
    // therefore says only that the text is a well-formed id, not that the class can be created.
    QCOMPARE(clsid, *Guid::parse(u"{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E99}"));
    QCOMPARE(clsidFromProgId(kCounterProgId, &clsid), kOk);
    QCOMPARE(clsid, kCounterClassId);
}

void TestComRegistry::registryPathFollowsTheEnvironment() {
    // The environment belongs to the whole process, so the old values are kept and put back for
    // whatever runs afterwards.
    const QByteArray previousRegistry = qgetenv("PUBS_COM_REGISTRY");
    const QByteArray previousHome = qgetenv("PUBS_SUITE_HOME");
    QTemporaryDir home;
    qputenv("PUBS_COM_REGISTRY", "relative/registry.ini");
    // A relative path in the variable is resolved against the current directory, and the result is
    // the only entry: an explicit registry switches off the other places.
    const QStringList explicitOnly{QDir::current().absoluteFilePath(QStringLiteral("relative/registry.ini"))};
    QCOMPARE(registrySearchPath(), explicitOnly);
    qunsetenv("PUBS_COM_REGISTRY");
    // This takes effect only because PUBS_COM_REGISTRY was removed just before; while that is set,
    // the search path does not reach the settings folder.
    qputenv("PUBS_SUITE_HOME", QFile::encodeName(home.path()));
    // The build tree's registry sits beside the test program once the build registered a
    // component, and is then the only one; without it the suite's settings folder comes first,
    // then the system registry of the install the program belongs to.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/registry.ini");
    // cleanPath folds the dots by text alone: a program in /opt/suite/bin gives
    // /opt/suite/etc/pubs-suite/registry.ini, whether or not that folder exists.
    const QString system = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../etc/pubs-suite/registry.ini"));
    QCOMPARE(systemRegistryPath(), system);
    const QStringList expected = QFileInfo::exists(besideProgram)
                                     ? QStringList{besideProgram}
                                     : QStringList{home.filePath(QStringLiteral("registry.ini")), system};
    QCOMPARE(registrySearchPath(), expected);
    // The single path must be the first entry of the search path, so the two functions cannot
    // disagree about which registry has priority.
    QCOMPARE(registryPath(), registrySearchPath().front());
    qputenv("PUBS_COM_REGISTRY", previousRegistry);
    qputenv("PUBS_SUITE_HOME", previousHome);
    // qgetenv gives an empty array for an unset variable, and qputenv has just set it to that
    // empty value, so it is removed again here.
    if (previousHome.isEmpty())
        qunsetenv("PUBS_SUITE_HOME");
    if (previousRegistry.isEmpty())
        qunsetenv("PUBS_COM_REGISTRY");
}

// Runs the tests under a QCoreApplication, so no display is needed and applicationDirPath has the
// application object it depends on. The moc include comes after it because the Q_OBJECT class is
// defined in this source file and must be complete by then.
QTEST_GUILESS_MAIN(TestComRegistry)
#include "tst_com_registry.moc"
