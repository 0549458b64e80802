#pragma once

#include "platform/com/class_factory.h"
#include "platform/com/visibility.h"

#include <optional>
#include <vector>

namespace pubs::com {

// One creatable class of a component library. A control class also carries the picture that
// design environments show for it in their toolbox (an image file's bytes).
struct ServerClass {
    Guid clsid;
    QString progId;
    ComPtr<IClassFactory> (*makeFactory)();
    QByteArray toolboxBitmap;
};

template <class T>
ServerClass serverClass(const Guid& clsid, QString progId, QByteArray toolboxBitmap = {}) {
    return {clsid, std::move(progId), [] { return ComPtr<IClassFactory>(makeObject<ClassFactory<T>>()); },
            std::move(toolboxBitmap)};
}

struct TypeLibraryInfo {
    Guid id;
    QString name;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;  // 0: neutral, not written
};

// Everything a component library tells the runtime and the registry about itself.
// Every class is registered with the apartment threading model.
struct ServerDefinition {
    std::optional<TypeLibraryInfo> typeLibrary;
    std::vector<ServerClass> classes;
};

namespace detail {
Status serverGetClassObject(const ServerDefinition& server, const Guid& clsid, const Guid& iid,
                            void** object) noexcept;
// `addressInLibrary` is any address inside the library, for it to find its own path.
Status serverRegister(const ServerDefinition& server, const void* addressInLibrary) noexcept;
Status serverUnregister(const ServerDefinition& server, const void* addressInLibrary) noexcept;
}  // namespace detail

}  // namespace pubs::com

// Gives a component library its four entry points, with C linkage and visible, from a function
// that returns its ServerDefinition. Once per library, in one source file:
//
//     namespace {
//     const pubs::com::ServerDefinition& clerkhall() {
//         static const pubs::com::ServerDefinition server{
//             pubs::com::TypeLibraryInfo{kLibraryId, QStringLiteral("Clerkhall"), 6, 0},
//             {pubs::com::serverClass<CAuthor>(kCAuthorClassId, QStringLiteral("Clerkhall.cAuthor"))}};
//         return server;
//     }
//     }  // namespace
//     PUBS_COM_SERVER(clerkhall)
//
// DllRegisterServer writes the library's absolute path, found from inside the library, into
// the registry that registryPath() names (regsvr points it with PUBS_COM_REGISTRY).
#define PUBS_COM_SERVER(definition)                                                                 \
    extern "C" PUBS_COM_VISIBLE ::pubs::com::Status DllGetClassObject(                              \
        const ::pubs::com::Guid& clsid, const ::pubs::com::Guid& iid, void** object) {              \
        return ::pubs::com::detail::serverGetClassObject(definition(), clsid, iid, object);         \
    }                                                                                               \
    extern "C" PUBS_COM_VISIBLE ::pubs::com::Status DllCanUnloadNow() {                             \
        return ::pubs::com::detail::canUnloadModule() ? ::pubs::com::kOk : ::pubs::com::kFalse;     \
    }                                                                                               \
    extern "C" PUBS_COM_VISIBLE ::pubs::com::Status DllRegisterServer() {                           \
        return ::pubs::com::detail::serverRegister(definition(),                                    \
                                                   &::pubs::com::detail::moduleUseCount);           \
    }                                                                                               \
    extern "C" PUBS_COM_VISIBLE ::pubs::com::Status DllUnregisterServer() {                         \
        return ::pubs::com::detail::serverUnregister(definition(),                                  \
                                                     &::pubs::com::detail::moduleUseCount);         \
    }
