#pragma once

#include "platform/com/guid.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pubs::com {

// What the registry says about one class: section [Class {clsid}].
struct ClassRegistration {
    Guid clsid;
    QString library;         // Library: the absolute path of the shared library
    QString threadingModel;  // ThreadingModel: "Apartment" for every class of the suite
    QString progId;          // ProgID, may be empty
    std::optional<Guid> typeLibrary;  // TypeLib
    QByteArray toolboxBitmap;         // ToolboxBitmap, in base64: a control's toolbox picture
};

// Section [TypeLib {id}].
struct TypeLibraryRegistration {
    Guid id;
    QString name;     // Name: the library's name or help string
    QString version;  // Version: "major.minor"
    QString library;  // Library: the shared library that carries it
    std::uint32_t locale = 0;  // Locale, when not 0 (neutral)
};

// The component registry: an INI file that maps class ids and ProgIDs to libraries, e.g.
//
//     [Class {D7AD0408-DCB0-11D1-A8E4-002078124F06}]
//     Library=/opt/pubs-suite/lib/libclerkhall.so
//     ThreadingModel=Apartment
//     ProgID=Clerkhall.cAuthor
//     TypeLib={D7AD0406-DCB0-11D1-A8E4-002078124F06}
//
//     [TypeLib {D7AD0406-DCB0-11D1-A8E4-002078124F06}]
//     Name=Clerkhall
//     Version=6.0
//     Library=/opt/pubs-suite/lib/libclerkhall.so
//
// A control's class adds ToolboxBitmap (its toolbox picture, an image file in base64), and a
// type library with a locale adds Locale (1033).
//
// A missing file is an empty registry. Reading throws ComError(kRegistryReadError) for a file
// that cannot be read or parsed, and for anything but a regular file of at most a megabyte (a
// named pipe, a device, a link to nothing) before a byte of it is read. Writing takes a lock
// file beside the registry (two builds may register at once), replaces the file atomically,
// refuses to write over a file it cannot parse, and changes only the sections it names:
// registering and then unregistering a library gives back the file as it was (a file left
// empty is removed).
class RegistryFile {
public:
    explicit RegistryFile(QString path);

    const QString& path() const { return path_; }

    // Reads the file through, so that it throws as the other calls would (a missing file is fine).
    void check() const;

    std::optional<ClassRegistration> findClass(const Guid& clsid) const;
    // ProgIDs match without regard to case.
    std::optional<Guid> findProgId(QStringView progId) const;
    std::optional<TypeLibraryRegistration> findTypeLibrary(const Guid& id) const;

    // Throws ComError(kRegistryWriteError) when the file cannot be written.
    void registerServer(const std::vector<ClassRegistration>& classes,
                        const std::optional<TypeLibraryRegistration>& typeLibrary);
    // Removes the entries of these classes and this type library that name `library`; entries
    // that name another file stay (another copy of the suite registered the classes since).
    void unregisterServer(const QString& library, const std::vector<Guid>& classes,
                          const std::optional<Guid>& typeLibrary);

private:
    QString path_;
};

// The registries a lookup reads, first to last; the first that names a class or ProgID
// decides:
//   - $PUBS_COM_REGISTRY alone, when set (regsvr --registry points a library's registration
//     there, and tests their own registries);
//   - else registry.ini in the running program's folder alone, when that file exists: the build
//     tree registers its components there;
//   - else the user's own registry, $PUBS_SUITE_HOME/registry.ini or
//     ~/.config/pubs-suite/registry.ini, which may add classes and override the machine's,
//     then the system registry, systemRegistryPath().
QStringList registrySearchPath();
// The registry a registration writes: the first of registrySearchPath().
QString registryPath();
// The registry of the install the running program belongs to, which every user of the machine
// reads: etc/pubs-suite/registry.ini under the install's prefix (the folder above the
// program's), and /etc/pubs-suite/registry.ini for a program in /usr/bin. An install registers
// its components there (regsvr --system).
QString systemRegistryPath();

}  // namespace pubs::com
