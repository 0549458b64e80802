#include "platform/com/creation.h"

#include "platform/com/class_factory.h"
#include "platform/com/detail/library_loader.h"
#include "platform/com/registry_file.h"

#include <QDir>

namespace pubs::com {

namespace {

// What to do about a class or ProgID that no registry names, with every registry looked in.
QString registerHint(const QStringList& registries) {
    QString hint = QStringLiteral("register the library that provides it with regsvr");
    if (registries.contains(systemRegistryPath()))
        hint += QStringLiteral(" (\"regsvr --system LIBRARY\" registers it for every user of the machine)");
    return hint;
}

// Which library holds a class, or why it cannot be found.
QString libraryOf(const Guid& clsid) {
    const QStringList registries = registrySearchPath();
    for (const QString& path : registries) {
        const auto entry = RegistryFile(path).findClass(clsid);
        if (!entry)
            continue;
        if (entry->library.isEmpty())
            throw ComError(kClassNotRegistered, QStringLiteral("The registration of class %1 in %2 names no library.")
                                                    .arg(clsid.toString(), path));
        // A relative path would load whatever file of that name the current folder or the
        // loader's search path offers.
        if (QDir::isRelativePath(entry->library))
            throw ComError(kClassNotRegistered,
                           QStringLiteral("The registration of class %1 in %2 names the relative library path "
                                          "\"%3\"; only an absolute path is loaded.")
                               .arg(clsid.toString(), path, entry->library));
        return entry->library;
    }
    throw ComError(kClassNotRegistered, QStringLiteral("Class %1 is not registered in %2: %3.")
                                            .arg(clsid.toString(), registries.join(QStringLiteral(" or ")),
                                                 registerHint(registries)));
}

Guid classOf(QStringView progId) {
    const QStringList registries = registrySearchPath();
    for (const QString& path : registries)
        if (const auto clsid = RegistryFile(path).findProgId(progId))
            return *clsid;
    if (const auto clsid = Guid::parse(progId))
        return *clsid;
    throw ComError(kBadClassString,
                   QStringLiteral("\"%1\" is neither a registered ProgID nor a class id: no class in %2 has "
                                  "that ProgID; %3.")
                       .arg(progId, registries.join(QStringLiteral(" or ")), registerHint(registries)));
}

}  // namespace

Status createInstance(const Guid& clsid, const Guid& iid, void** object) noexcept {
    if (!object)
        return kPointer;
    *object = nullptr;
    return callAtBoundary(Guid{}, [&] {
        const QString library = libraryOf(clsid);
        // Declared before the factory, so it is destroyed after it: the library stays counted as
        // in use until the factory is released, and freeUnusedLibraries() on another thread cannot
        // unload it in the middle of a creation.
        const auto lease = detail::LibraryLoader::instance().acquire(library);
        ComPtr<IClassFactory> factory;
        const Status status = lease.getClassObject(clsid, iidOf<IClassFactory>(), factory.putVoid());
        // A library that reports success but hands over no factory is treated like one that does
        // not know the class.
        if (status == kClassNotAvailable || (succeeded(status) && !factory))
            throw ComError(kClassNotAvailable, QStringLiteral("The library %1 does not provide class %2.")
                                                   .arg(library, clsid.toString()));
        if (failed(status))
            return status;  // with what the library reported
        // The null argument is COM's outer object: the new object is not aggregated into another.
        return factory->CreateInstance(nullptr, iid, object);
    });
}

Status createInstance(QStringView progId, const Guid& iid, void** object) noexcept {
    if (!object)
        return kPointer;
    *object = nullptr;
    Guid clsid;
    if (const Status status = clsidFromProgId(progId, &clsid); failed(status))
        return status;
    return createInstance(clsid, iid, object);
}

Status clsidFromProgId(QStringView progId, Guid* clsid) noexcept {
    if (!clsid)
        return kPointer;
    return callAtBoundary(Guid{}, [&] { *clsid = classOf(progId); });
}

void freeUnusedLibraries() noexcept { detail::LibraryLoader::instance().freeUnused(); }

}  // namespace pubs::com
