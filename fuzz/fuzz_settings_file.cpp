// The settings file is text a user edits by hand. Its checker must refuse, with a message that
// names the file, whatever the suite would misread, so that a file it lets through means to
// QSettings just what it looks like: section [server] and the keys the suite knows, nothing else.
// Reading the settings of such a file then gives settings or a refusal, never a crash, and
// never writes the file.
#include "contracts/settings.h"
#include "contracts/settings_file.h"
#include "platform/sql/error.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QStringList kKnownKeys = {QStringLiteral("server/provider"), QStringLiteral("server/location"),
                                QStringLiteral("server/user"),     QStringLiteral("server/database"),
                                QStringLiteral("server/password"), QStringLiteral("server/remember_password")};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/pubs-fuzz-settings-XXXXXX"));
    static int run = 0;
    // A folder of its own each time: QSettings keeps what it read of a file by its path.
    const QString home = scratch.filePath(QString::number(++run));
    QDir().mkpath(home);
    const QString path = QDir(home).filePath(QStringLiteral("pubs-suite.conf"));
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(original);
    }
    if (const auto problem = pubs::settings::settingsFileProblem(path)) {
        if (!problem->contains(path))
            std::abort();
    } else {
        // A '#' comment line is a key to QSettings, one the suite never reads; its backslashes
        // become slashes of the key, so only the section in front is cut off.
        const QSettings settings(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            const QString own = key.startsWith(QLatin1String("server/")) ? key.mid(7) : key;
            if (!kKnownKeys.contains(key) && !own.startsWith(u'#'))
                std::abort();
        }
        qputenv("PUBS_SUITE_HOME", QFile::encodeName(home));
        try {
            (void)pubs::settings::serverSettings();
        } catch (const pubs::sql::Error&) {
            // Refused: an unknown provider, or a password written into the file.
        }
        if (contents(path) != original)
            std::abort();
    }
    QDir(home).removeRecursively();
    return 0;
}
