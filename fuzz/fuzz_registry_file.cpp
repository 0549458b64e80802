// The component registry is a file any program of the user may have written. Reading it must
// either answer or refuse with the registry's error; and registering then unregistering a
// library must give back the file byte for byte, whatever else it holds.
#include "platform/com/com_error.h"
#include "platform/com/registry_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace pubs::com;

constexpr Guid kClass = Guid::literal("{0F3E2A41-7C55-4B1E-9D2A-6B8E51C0D7A3}");
constexpr Guid kTypeLibrary = Guid::literal("{0F3E2A42-7C55-4B1E-9D2A-6B8E51C0D7A3}");

const QString& scratchRegistry() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pubs-fuzz-registry-XXXXXX"));
    static const QString path = folder.filePath(QStringLiteral("registry.ini"));
    return path;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file as it was, but that a last line without a line end may have gained one (the
// appended section needed it), and that a file left without sections is removed.
bool sameRegistry(const QByteArray& original, const QString& path) {
    if (!QFile::exists(path))
        return original.trimmed().isEmpty();
    const QByteArray now = contents(path);
    return now == original || (!original.endsWith('\n') && (now == original + '\n' || now == original + "\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = scratchRegistry();
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(original);
    }
    RegistryFile registry(path);
    bool registeredBefore = false;
    try {
        registeredBefore = registry.findClass(kClass) || registry.findProgId(u"Fuzz.Component") ||
                           registry.findTypeLibrary(kTypeLibrary);
    } catch (const ComError&) {
        return 0;  // not a registry: refused, and nothing may be written over it
    }
    const QString library = QStringLiteral("/opt/fuzz/libfuzz.so");
    try {
        registry.registerServer({{kClass, library, QStringLiteral("Apartment"),
                                  QStringLiteral("Fuzz.Component"), kTypeLibrary}},
                                TypeLibraryRegistration{kTypeLibrary, QStringLiteral("Fuzz"),
                                                        QStringLiteral("1.0"), library});
    } catch (const ComError&) {
        // A file that reads but holds a section this registration cannot replace in place
        // (the same class written twice, say) is refused whole: it must be left as it was.
        if (contents(path) != original)
            std::abort();
        return 0;
    }
    const auto found = registry.findClass(kClass);
    if (!found || found->library != library || registry.findProgId(u"fuzz.component") != kClass)
        std::abort();
    registry.unregisterServer(library, {kClass}, kTypeLibrary);
    if (!registeredBefore && !sameRegistry(original, path))
        std::abort();
    QFile::remove(path);
    return 0;
}
