// regsvr [-u] [--system | --registry FILE] LIBRARY
// regsvr --help | --version
//
// Registers a component library (or, with -u, unregisters it) by loading it and calling its
// own DllRegisterServer or DllUnregisterServer, which write the component registry: the
// user's own, the one every user of the machine reads with --system, or FILE.

#include "platform/com/com_error.h"
#include "platform/com/library_file.h"
#include "platform/com/registry_file.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

using namespace pubs::com;

enum class Action { Register, Unregister };

// An empty `registry` or `library` means none was given. main() relies on this to find a missing
// library, a second library, and a registry named alongside --system.
struct Options {
    Action action = Action::Register;
    bool system = false;
    QString registry;
    QString library;
};

// Built on first use and kept until exit. The stream buffers its text and flushes it when it is
// destroyed as the program ends, so main() must return normally for the text to appear.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Exit codes: 1 when the work itself fails, 2 when the command line is wrong, so a calling script
// can tell them apart.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kUsageText[] =
    "usage: regsvr [-u] [--system | --registry FILE] LIBRARY\n"
    "Registers a component library of Pubs Suite (with -u, unregisters it) by calling its own\n"
    "DllRegisterServer (DllUnregisterServer), which writes its classes into the registry.\n"
    "  -u               unregister instead of register\n"
    "  --system         write the registry of the suite's install, which every user reads\n"
    "  --registry FILE  the registry to write (default: your own registry)\n"
    "  -h, --help       show this help\n"
    "  -v, --version    show the version\n";

int usage(const QString& problem) {
    err() << "regsvr: " << problem << "\n" << kUsageText;
    return kUsage;
}

// The cast to unsigned makes a negative status print as its 32-bit pattern: -1 gives 0xFFFFFFFF.
// Only the digits are upper-cased, and they are not padded, so 10 gives 0xA.
QString statusHex(Status status) {
    return QStringLiteral("0x") + QString::number(static_cast<std::uint32_t>(status), 16).toUpper();
}

// Closes the library however the registration ends.
struct LoadedLibrary {
    void* handle;
    ~LoadedLibrary() { dlclose(handle); }
};

// Expects options main() has checked: a library is named, and not both registries. Given both, the
// system one would win here. Returns 0 or kFailed, with the reason on stderr.
int run(const Options& options) {
    if (options.system) {
        // Every user reads the system registry: whatever the caller's umask, it and its
        // folder are made readable to all.
        umask(022);
        // The entry point takes no arguments, so the choice of registry goes through the
        // environment. It has to be set before registryPath() is called and before the library is
        // loaded.
        qputenv("PUBS_COM_REGISTRY", QFile::encodeName(systemRegistryPath()));
    } else if (!options.registry.isEmpty()) {
        qputenv("PUBS_COM_REGISTRY", QFile::encodeName(QFileInfo(options.registry).absoluteFilePath()));
    }
    const QString registry = registryPath();
    // The path must be absolute for dlopen(), which looks up a name without a slash in the
    // system's library directories: libx.so given in /tmp becomes /tmp/libx.so.
    const QString library = QFileInfo(options.library).absoluteFilePath();
    const char* entryPoint =
        options.action == Action::Register ? "DllRegisterServer" : "DllUnregisterServer";

    // A link to nothing is something: the check below names where it points.
    if (!QFileInfo::exists(library) && !QFileInfo(library).isSymLink()) {
        err() << "regsvr: " << library << " does not exist\n";
        return kFailed;
    }
    // The registry is written last: a registry that cannot be is said before the library runs.
    try {
        RegistryFile(registry).check();
    } catch (const ComError& error) {
        err() << "regsvr: registry error " << statusHex(error.status()) << ": " << error.description() << "\n";
        return kFailed;
    }
    // Comes before dlopen() because loading a library already runs its initialisers.
    if (const std::optional<QString> problem = libraryFileProblem(library)) {
        err() << "regsvr: cannot load " << library << ": " << *problem << "\n";
        return kFailed;
    }
    // RTLD_NOW resolves every function at load, so a missing one is reported here and not halfway
    // through registration.
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        err() << "regsvr: cannot load " << library << ": " << QString::fromLocal8Bit(dlerror()) << "\n";
        return kFailed;
    }
    const LoadedLibrary loaded{handle};
    // Only the entry point for the chosen action is looked up, so a library lacking
    // DllUnregisterServer can still be registered.
    const auto call = reinterpret_cast<Status (*)()>(dlsym(handle, entryPoint));
    if (!call) {
        err() << "regsvr: " << library << " is not a component library: it has no " << entryPoint << "\n";
        return kFailed;
    }
    const Status status = call();
    if (failed(status)) {
        const ComError error = ComError::fromErrorInfo(status);
        err() << "regsvr: " << entryPoint << " of " << library << " failed with " << statusHex(status) << ": "
              << error.description() << "\n";
        return kFailed;
    }
    out() << (options.action == Action::Register ? "Registered " : "Unregistered ") << library
          << (options.action == Action::Register ? " in " : " from ") << registry << "\n";
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            out() << kUsageText;
            return 0;
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            out() << "regsvr " PUBS_VERSION "\n";
            return 0;
        } else if (argument == QLatin1String("-u")) {
            options.action = Action::Unregister;
        } else if (argument == QLatin1String("--system")) {
            options.system = true;
        } else if (argument == QLatin1String("--registry")) {
            // Steps onto the option's value, whatever it looks like: in "--registry -u" the file
            // is "-u". If the option is repeated, the last file wins.
            if (++i == argc)
                return usage(QStringLiteral("--registry needs a file"));
            options.registry = QString::fromLocal8Bit(argv[i]);
        } else if (argument.startsWith(u'-')) {
            return usage(QStringLiteral("unknown option %1").arg(argument));
        } else if (options.library.isEmpty()) {
            options.library = argument;
        } else {
            return usage(QStringLiteral("one library at a time"));
        }
    }
    if (options.library.isEmpty())
        return usage(QStringLiteral("no library given"));
    // Checked after the loop, so the two options clash in either order.
    if (options.system && !options.registry.isEmpty())
        return usage(QStringLiteral("--system and --registry name two registries; give one"));
    return run(options);
}
