#pragma once

#include "platform/com/guid.h"
#include "platform/com/status.h"

#include <QString>

#include <map>
#include <mutex>

namespace pubs::com::detail {

// The component libraries this process has loaded, each once, by absolute path. A library is
// unloaded only by freeUnused(), and only when no creation is using it and its own
// DllCanUnloadNow says no object of it is alive: unloading while an object lives would pull
// its code from under the caller.
class LibraryLoader {
public:
    using GetClassObject = Status (*)(const Guid& clsid, const Guid& iid, void** object);
    using CanUnloadNow = Status (*)();

    static LibraryLoader& instance();

private:
    struct Library {
        void* handle = nullptr;
        GetClassObject getClassObject = nullptr;
        CanUnloadNow canUnloadNow = nullptr;  // absent: the library stays loaded
        int creations = 0;                    // leases alive
    };

public:
    // A library in use for one creation: it stays loaded while the lease lives.
    class Lease {
    public:
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        Status getClassObject(const Guid& clsid, const Guid& iid, void** object) const;

    private:
        friend class LibraryLoader;
        Lease(LibraryLoader& loader, Library& library) : loader_(loader), library_(library) {}
        LibraryLoader& loader_;
        Library& library_;
    };

    // Loads the library at the absolute `path` unless it is loaded already. Throws
    // ComError(kErrorInLibrary) for a missing file, a file that is not a complete library of
    // this machine (see libraryFileProblem()) or does not load, or a library without
    // DllGetClassObject.
    Lease acquire(const QString& path);
    void freeUnused() noexcept;

private:
    LibraryLoader() = default;

    std::mutex mutex_;
    // Never closed on destruction: at exit a static elsewhere may still release an object of a
    // library, and the system unmaps everything after that anyway.
    std::map<QString, Library> libraries_;
};

}  // namespace pubs::com::detail
