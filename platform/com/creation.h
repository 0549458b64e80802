#pragma once

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"

namespace pubs::com {

// Creates an object of a registered class and asks it for interface `iid`. The class is
// looked up in the registry (registryPath()), its library loaded once per process, and the
// object made by the library's class factory on the calling thread, which the object then
// belongs to. On failure *object is null and the thread's error information says why:
//   kClassNotRegistered  no such class, or its entry names no library or a relative path;
//   kRegistryReadError   the registry file is damaged;
//   kErrorInLibrary      the library is missing, not a library, or lacks its entry points;
//   kClassNotAvailable   the library does not provide the class;
//   kNoInterface         the object has no such interface;
//   the class's own code when its creation fails.
Status createInstance(const Guid& clsid, const Guid& iid, void** object) noexcept;
// The same by ProgID (or by a class id written as text).
Status createInstance(QStringView progId, const Guid& iid, void** object) noexcept;
// A registered ProgID's class id; text that is no registered ProgID but a class id in braces
// or without is taken as that class id; anything else is kBadClassString.
Status clsidFromProgId(QStringView progId, Guid* clsid) noexcept;

// Unloads each loaded library whose DllCanUnloadNow answers that no object of it is alive.
// Meant for the thread that owns the objects: an object released on another thread at the
// same moment may still be running its last instructions.
void freeUnusedLibraries() noexcept;

// The same for code inside the suite: each throws ComError with the status and description.
template <class I>
ComPtr<I> createInstance(const Guid& clsid) {
    ComPtr<I> object;
    throwIfFailed(createInstance(clsid, iidOf<I>(), object.putVoid()));
    return object;
}

template <class I>
ComPtr<I> createInstance(QStringView progId) {
    ComPtr<I> object;
    throwIfFailed(createInstance(progId, iidOf<I>(), object.putVoid()));
    return object;
}

}  // namespace pubs::com
