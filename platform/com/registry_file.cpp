/*
 * Looks up and edits class and type library sections in an INI registry, and decides which
 * registry files a program uses. Lookups parse the whole file anew on each call and keep nothing
 * between calls, so they see what other programs have written since. Registration and removal both
 * pass a change function to one routine, which locks, reads, changes and replaces the file.
 * Sections are found by the parsed id, not by their text, so differences in case or braces do not
 * matter.
 */
#include "platform/com/registry_file.h"

#include "platform/com/com_error.h"
#include "platform/com/detail/ini_file.h"
#include "platform/files/checked_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <filesystem>
#include <functional>

namespace pubs::com {

namespace {

// The spelling given to a new section; one already in the file keeps its own.
QString classSection(const Guid& clsid) { return QStringLiteral("Class ") + clsid.toString(); }
QString typeLibrarySection(const Guid& id) { return QStringLiteral("TypeLib ") + id.toString(); }

// The id of a "[<kind> {guid}]" section, matched without regard to case or braces.
std::optional<Guid> sectionId(QStringView name, QStringView kind) {
    // The length test must come before at(), which needs a valid index. The space after the kind
    // keeps a longer word from matching: for "Class {...}" the character at index 5 must be a
    // space, and what follows it is parsed as the id.
    if (!name.startsWith(kind, Qt::CaseInsensitive) || name.size() <= kind.size() ||
        !name.at(kind.size()).isSpace())
        return std::nullopt;
    return Guid::parse(name.mid(kind.size()).trimmed());
}

detail::IniFile readFile(const QString& path) {
    const files::CheckedFile file(path, files::CheckedFile::kTextFileLimit);
    // Tested before isOpen(), because an absent file is an empty registry and not a read error.
    if (file.missing())
        return detail::IniFile::parse({}, path);
    if (!file.isOpen())
        throw ComError(kRegistryReadError, QStringLiteral("The component registry %1 cannot be read: %2.")
                                               .arg(path, file.problem()));
    return detail::IniFile::parse(file.contents(), path);
}

// The section of `id` whatever case or brace style the file writes it in.
std::optional<QString> findSection(const detail::IniFile& file, QStringView kind, const Guid& id) {
    // The first matching section in file order wins. A section of another kind or with an
    // unreadable id yields nullopt, which never equals an id.
    for (const QString& name : file.sectionNames())
        if (sectionId(name, kind) == id)
            return name;
    return std::nullopt;
}

[[noreturn]] void refuseWrite(const QString& path, const QString& why) {
    throw ComError(kRegistryWriteError,
                   QStringLiteral("The component registry %1 cannot be written: %2.").arg(path, why));
}

// Runs `change` on the file's contents under the registry's lock file and writes the result.
void rewrite(const QString& path, const std::function<void(detail::IniFile&)>& change) {
    // The folder is made first, since the lock file lies in it beside the registry.
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        refuseWrite(path, QStringLiteral("its folder cannot be created"));
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits up to ten seconds for another writer to finish before giving up.
    if (!lock.tryLock(10'000))
        refuseWrite(path, lock.error() == QLockFile::LockFailedError
                              ? QStringLiteral("another program holds its lock file")
                              : QStringLiteral("its folder %1 is read-only, so its lock file cannot be "
                                               "made there").arg(info.absolutePath()));
    // Read only once the lock is held: contents read earlier could lack another program's entries,
    // and writing them back would drop those. A file that cannot be parsed throws here, before
    // anything is written.
    detail::IniFile file = readFile(path);
    change(file);
    const QByteArray bytes = file.toBytes();
    if (bytes.isEmpty()) {
        if (info.exists() && !QFile::remove(path))
            refuseWrite(path, QStringLiteral("it cannot be removed"));
        return;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed open, a
    // short write or a failed commit leaves the old registry as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        refuseWrite(path, out.errorString());
}

constexpr QLatin1String kRegistryFileName("registry.ini");

// The folder of the running program's executable, links resolved; empty where it cannot be read.
QString programFolder() {
    // The error_code overload reports failure without throwing, so a link that cannot be read
    // becomes an empty folder name.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : QString::fromStdString(program.parent_path().string());
}

QString userRegistryPath() {
    if (const QString home = qEnvironmentVariable("PUBS_SUITE_HOME"); !home.isEmpty())
        return QDir(home).absoluteFilePath(kRegistryFileName);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pubs-suite/") + kRegistryFileName;
}

}  // namespace

RegistryFile::RegistryFile(QString path) : path_(std::move(path)) {}

void RegistryFile::check() const {
    readFile(path_);
}

std::optional<ClassRegistration> RegistryFile::findClass(const Guid& clsid) const {
    const detail::IniFile file = readFile(path_);
    const auto section = findSection(file, u"Class", clsid);
    if (!section)
        return std::nullopt;
    // An absent key reads as an empty string, which matches how registerServer leaves out empty
    // optional values.
    const auto value = [&](QStringView key) { return file.value(*section, key).value_or(QString()); };
    ClassRegistration entry{clsid, value(u"Library"), value(u"ThreadingModel"), value(u"ProgID"), {}, {}};
    if (const auto typeLibrary = file.value(*section, u"TypeLib"))
        entry.typeLibrary = Guid::parse(*typeLibrary);
    entry.toolboxBitmap = QByteArray::fromBase64(value(u"ToolboxBitmap").toLatin1());
    return entry;
}

std::optional<Guid> RegistryFile::findProgId(QStringView progId) const {
    const detail::IniFile file = readFile(path_);
    // Sections are scanned in file order and the first match decides. The section must also be a
    // Class section with a readable id, so a ProgID key elsewhere is ignored.
    for (const QString& name : file.sectionNames()) {
        const auto clsid = sectionId(name, u"Class");
        const auto registered = file.value(name, u"ProgID");
        if (clsid && registered && progId.compare(*registered, Qt::CaseInsensitive) == 0)
            return clsid;
    }
    return std::nullopt;
}

std::optional<TypeLibraryRegistration> RegistryFile::findTypeLibrary(const Guid& id) const {
    const detail::IniFile file = readFile(path_);
    const auto section = findSection(file, u"TypeLib", id);
    if (!section)
        return std::nullopt;
    const auto value = [&](QStringView key) { return file.value(*section, key).value_or(QString()); };
    // toUInt gives 0 for a missing or non-numeric Locale, the same value as neutral.
    return TypeLibraryRegistration{id, value(u"Name"), value(u"Version"), value(u"Library"),
                                   value(u"Locale").toUInt()};
}

void RegistryFile::registerServer(const std::vector<ClassRegistration>& classes,
                                  const std::optional<TypeLibraryRegistration>& typeLibrary) {
    // All classes and the type library go in with one rewrite, so they share one lock and one
    // replacement of the file: a failure leaves none of them registered halfway.
    rewrite(path_, [&](detail::IniFile& file) {
        for (const ClassRegistration& entry : classes) {
            detail::IniFile::Entries entries{{QStringLiteral("Library"), entry.library},
                                             {QStringLiteral("ThreadingModel"), entry.threadingModel}};
            if (!entry.progId.isEmpty())
                entries.append({QStringLiteral("ProgID"), entry.progId});
            if (entry.typeLibrary)
                entries.append({QStringLiteral("TypeLib"), entry.typeLibrary->toString()});
            if (!entry.toolboxBitmap.isEmpty())
                entries.append({QStringLiteral("ToolboxBitmap"), QString::fromLatin1(entry.toolboxBitmap.toBase64())});
            // Reusing the name of a section already there keeps a repeated registration from
            // adding a second section for the same id in another spelling.
            file.setSection(findSection(file, u"Class", entry.clsid).value_or(classSection(entry.clsid)),
                            entries);
        }
        if (typeLibrary) {
            detail::IniFile::Entries entries{{QStringLiteral("Name"), typeLibrary->name},
                                             {QStringLiteral("Version"), typeLibrary->version},
                                             {QStringLiteral("Library"), typeLibrary->library}};
            if (typeLibrary->locale != 0)
                entries.append({QStringLiteral("Locale"), QString::number(typeLibrary->locale)});
            file.setSection(findSection(file, u"TypeLib", typeLibrary->id).value_or(typeLibrarySection(typeLibrary->id)),
                            entries);
        }
    });
}

void RegistryFile::unregisterServer(const QString& library, const std::vector<Guid>& classes,
                                    const std::optional<Guid>& typeLibrary) {
    // canonicalFilePath resolves links, so a library registered through one path is recognised
    // through another. It is empty for a file that does not exist; without the isEmpty test, two
    // different missing libraries would compare equal. A library already deleted can still be
    // unregistered by its exact registered path.
    const QString canonical = QFileInfo(library).canonicalFilePath();
    const auto names = [&](const QString& registered) {
        return registered == library || (!canonical.isEmpty() && QFileInfo(registered).canonicalFilePath() == canonical);
    };
    rewrite(path_, [&](detail::IniFile& file) {
        const auto removeOwn = [&](QStringView kind, const Guid& id) {
            // Goes through every section instead of stopping at findSection's first match, so
            // entries for the same id in different spellings are each tested against the library.
            for (const QString& name : file.sectionNames())
                if (sectionId(name, kind) == id && names(file.value(name, u"Library").value_or(QString())))
                    file.removeSection(name);
        };
        for (const Guid& clsid : classes)
            removeOwn(u"Class", clsid);
        if (typeLibrary)
            removeOwn(u"TypeLib", *typeLibrary);
    });
}

QStringList registrySearchPath() {
    // A variable set to an empty string counts as unset. A relative path is taken from the current
    // directory.
    if (const QString explicitPath = qEnvironmentVariable("PUBS_COM_REGISTRY"); !explicitPath.isEmpty())
        return {QFileInfo(explicitPath).absoluteFilePath()};
    if (const QString folder = programFolder(); !folder.isEmpty()) {
        const QString besideProgram = QDir(folder).filePath(kRegistryFileName);
        // Existence is enough to choose this file; if it turns out to be unreadable, the later
        // read throws and the user's registry is not tried instead.
        if (QFileInfo::exists(besideProgram))
            return {besideProgram};
    }
    return {userRegistryPath(), systemRegistryPath()};
}

// front() is valid because each branch of registrySearchPath() returns at least one path.
QString registryPath() { return registrySearchPath().front(); }

QString systemRegistryPath() {
    const QString folder = programFolder();
    // /usr is the system's own prefix, whose settings live in /etc.
    if (folder == u"/usr/bin")
        return QStringLiteral("/etc/pubs-suite/") + kRegistryFileName;
    // cleanPath removes the ".." by text alone: a program in /opt/suite/bin gives
    // /opt/suite/etc/pubs-suite/registry.ini.
    return QDir::cleanPath(folder + QStringLiteral("/../etc/pubs-suite/") + kRegistryFileName);
}

}  // namespace pubs::com
