/*
 * Does the work behind a component library's entry points, driven by its ServerDefinition: one
 * function hands out class factories, the others write or remove the library's registry entries.
 * The bodies run inside callAtBoundary(), since an exception leaving these noexcept functions
 * would end the program. Registering and unregistering find the library's path in the same way, so
 * the entries removed are those that name this file.
 */
#include "platform/com/server.h"

#include "platform/com/registry_file.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace pubs::com::detail {

namespace {

QString libraryPath(const void* addressInLibrary) {
    // dladdr() returns 0 when no loaded module holds the address. The name it gives may be
    // relative, hence absoluteFilePath() below.
    Dl_info info{};
    if (!dladdr(addressInLibrary, &info) || !info.dli_fname)
        throw ComError(kFail, QStringLiteral("The component library cannot find its own file."));
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

}  // namespace

Status serverGetClassObject(const ServerDefinition& server, const Guid& clsid, const Guid& iid,
                            void** object) noexcept {
    if (!object)
        return kPointer;
    *object = nullptr;
    return callAtBoundary(iidOf<IClassFactory>(), [&] {
        // The pointer from makeFactory() is a temporary, gone at the end of the return statement;
        // what keeps the factory alive for the caller is the reference that QueryInterface() adds.
        for (const ServerClass& entry : server.classes)
            if (entry.clsid == clsid)
                return entry.makeFactory()->QueryInterface(iid, object);
        return kClassNotAvailable;
    });
}

Status serverRegister(const ServerDefinition& server, const void* addressInLibrary) noexcept {
    return callAtBoundary(Guid{}, [&] {
        const QString library = libraryPath(addressInLibrary);
        std::vector<ClassRegistration> classes;
        for (const ServerClass& entry : server.classes)
            classes.push_back({entry.clsid, library, QStringLiteral("Apartment"), entry.progId,
                               server.typeLibrary ? std::optional(server.typeLibrary->id) : std::nullopt,
                               entry.toolboxBitmap});
        std::optional<TypeLibraryRegistration> typeLibrary;
        if (server.typeLibrary)
            typeLibrary = TypeLibraryRegistration{
                server.typeLibrary->id, server.typeLibrary->name,
                QStringLiteral("%1.%2").arg(server.typeLibrary->majorVersion).arg(server.typeLibrary->minorVersion),
                library, server.typeLibrary->locale};
        RegistryFile(registryPath()).registerServer(classes, typeLibrary);
    });
}

Status serverUnregister(const ServerDefinition& server, const void* addressInLibrary) noexcept {
    return callAtBoundary(Guid{}, [&] {
        std::vector<Guid> classes;
        for (const ServerClass& entry : server.classes)
            classes.push_back(entry.clsid);
        RegistryFile(registryPath())
            .unregisterServer(libraryPath(addressInLibrary), classes, server.typeLibrary ? std::optional(server.typeLibrary->id) : std::nullopt);
    });
}

}  // namespace pubs::com::detail
