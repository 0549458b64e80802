#include "platform/com/detail/library_loader.h"

#include "platform/com/com_error.h"
#include "platform/com/library_file.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace pubs::com::detail {

LibraryLoader& LibraryLoader::instance() {
    static LibraryLoader loader;
    return loader;
}

LibraryLoader::Lease::~Lease() {
    const std::lock_guard lock(loader_.mutex_);
    --library_.creations;
}

Status LibraryLoader::Lease::getClassObject(const Guid& clsid, const Guid& iid, void** object) const {
    // Runs without the mutex: the lease's count, not the lock, keeps the library loaded meanwhile.
    // The reference stays valid because std::map does not move its elements.
    return library_.getClassObject(clsid, iid, object);
}

LibraryLoader::Lease LibraryLoader::acquire(const QString& path) {
    const auto refuse = [&](const QString& why) {
        throw ComError(kErrorInLibrary, QStringLiteral("The library %1 cannot be loaded: %2.").arg(path, why));
    };
    const QFileInfo file(path);
    // Nothing there, or a link to nothing, which the check names.
    if (!file.exists())
        refuse(libraryFileProblem(path).value_or(QStringLiteral("there is no such file")));
    // One entry per file however the registry spells its path.
    const QString key = file.canonicalFilePath();

    const std::lock_guard lock(mutex_);
    auto found = libraries_.find(key);
    if (found == libraries_.end()) {
        if (const std::optional<QString> problem = libraryFileProblem(key))
            refuse(*problem);
        // RTLD_NOW: a library with unresolved symbols fails here, not in the middle of a call.
        void* handle = dlopen(QFile::encodeName(key).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            refuse(QString::fromLocal8Bit(dlerror()));
        Library library;
        library.handle = handle;
        library.getClassObject = reinterpret_cast<GetClassObject>(dlsym(handle, "DllGetClassObject"));
        library.canUnloadNow = reinterpret_cast<CanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
        if (!library.getClassObject) {
            dlclose(handle);
            refuse(QStringLiteral("it has no entry point DllGetClassObject"));
        }
        found = libraries_.emplace(key, library).first;
    }
    ++found->second.creations;
    return Lease(*this, found->second);
}

void LibraryLoader::freeUnused() noexcept {
    const std::lock_guard lock(mutex_);
    for (auto it = libraries_.begin(); it != libraries_.end();) {
        Library& library = it->second;
        // The count matters beside the library's own answer: early in a creation no object is
        // alive yet, and the library could agree to be unloaded while its factory is being
        // fetched.
        if (library.creations == 0 && library.canUnloadNow && library.canUnloadNow() == kOk) {
            dlclose(library.handle);
            it = libraries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace pubs::com::detail
