/*
 * Finds a shared library in the folder of the one holding this code, loads it and calls its
 * exported function for a table of functions. A failure to load, to find the entry or to start
 * ends in an Error that gives the purpose and the reason.
 */
#include "platform/sql/suite_library.h"

#include "platform/sql/error.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace pubs::sql {

namespace {

[[noreturn]] void failToLoad(const QString& purpose, const QString& why) {
    throw Error::layer(status::kFail,
                       QStringLiteral("The suite's library for %1 cannot be loaded: %2. Install Pubs Suite "
                                      "again.").arg(purpose, why),
                       QStringLiteral("Pubs Suite"));
}

}  // namespace

QString suiteLibraryFolder() {
    Dl_info info{};
    // dladdr() maps this function's own address to the loaded file that contains it.
    if (dladdr(reinterpret_cast<const void*>(&suiteLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

const void* suiteLibraryTable(const char* fileName, const char* entry, const QString& purpose) {
    const QString path = QDir(suiteLibraryFolder()).filePath(QString::fromUtf8(fileName));
    // Never closed: see the header. A second call finds the library loaded already.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        failToLoad(purpose, QString::fromLocal8Bit(dlerror()));
    using Entry = const void* (*)();  // see the header
    const auto table = reinterpret_cast<Entry>(dlsym(library, entry));
    if (!table)
        failToLoad(purpose, QString::fromLocal8Bit(dlerror()));
    // A null table leaves no dlerror() text to quote, so the message names the path instead.
    if (const void* functions = table())
        return functions;
    failToLoad(purpose, QDir::toNativeSeparators(path) + QStringLiteral(" did not start"));
}

}  // namespace pubs::sql
