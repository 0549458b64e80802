#include "platform/sql/odbc/odbc_data_sources.h"

#include "platform/files/checked_file.h"
#include "platform/sql/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>
#include <sql.h>

#include <odbcinst.h>

#include <algorithm>

// Exported by unixODBC's installer library, which finds its files with them (odbcinst -j prints
// them), but declared only in a header meant for building unixODBC itself.
extern "C" int _odbcinst_UserINI(char* path, int verify);
extern "C" char* odbcinst_system_file_path(char* buffer);
extern "C" char* odbcinst_system_file_name(char* buffer);
extern "C" char* odbcinst_user_file_path(char* buffer);
extern "C" char* odbcinst_user_file_name(char* buffer);

namespace pubs::sql {

namespace {

const QString kSource = QStringLiteral("ODBC configuration");

QString systemFolder() {
    char folder[4096 + 2] = {};
    return QString::fromLocal8Bit(odbcinst_system_file_path(folder));
}

// The odbcinst calls read and write in a process-wide mode: set for one call, then restored.
class ConfigMode {
public:
    explicit ConfigMode(UWORD mode) {
        SQLGetConfigMode(&saved_);
        SQLSetConfigMode(mode);
    }
    ~ConfigMode() { SQLSetConfigMode(saved_); }
    ConfigMode(const ConfigMode&) = delete;
    ConfigMode& operator=(const ConfigMode&) = delete;

private:
    UWORD saved_ = ODBC_BOTH_DSN;
};

// A profile read: `entry` of `section`, or with no entry the names of the section's entries
// separated by NULs. Lists of entries are read from the file each time; single values may
// come from odbcinst's cache of recent reads.
QByteArray profileString(const QByteArray& section, const char* entry) {
    QByteArray buffer(4096, '\0');
    const int length = SQLGetPrivateProfileString(section.constData(), entry, "", buffer.data(),
                                                  int(buffer.size()), "odbc.ini");
    buffer.truncate(qBound(0, length, int(buffer.size())));
    return buffer;
}

[[noreturn]] void failWrite(const QString& name) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD length = 0;
    QString why;
    if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_SUCCESS)
        why = QString::fromUtf8(message).trimmed();
    throw Error::layer(status::kFail,
                       QStringLiteral("The data source '%1' cannot be written to the user's odbc.ini %2%3")
                           .arg(name, userDataSourceFile(),
                                why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why),
                       kSource);
}

// A line break would end the value and start an entry or section of its own.
void requireOneLine(const QString& what, const QString& value) {
    static const QRegularExpression kControl(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (value.contains(kControl))
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("The %1 '%2' holds a line break or another control "
                                          "character, which odbc.ini cannot keep.").arg(what, value),
                           kSource);
}

QString systemDataSourceFile() {
    return systemFolder() + QStringLiteral("/odbc.ini");
}

// Why the text of an INI file cannot be one: a NUL (UTF-16 text, a binary file) or another
// control character; empty when it can.
QString notText(const QByteArray& bytes) {
    const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    if (control == bytes.end())
        return {};
    const qsizetype line = std::count(bytes.begin(), control, '\n') + 1;
    return *control == '\0' ? QStringLiteral("it is no text file (line %1 holds a NUL byte, as UTF-16 text or binary "
                                            "data does)").arg(line)
                             : QStringLiteral("it is no text file (line %1 holds a control character)").arg(line);
}

// Whether the file of `role` at `path` is there, once it was checked before the driver
// manager reads it: it reads whatever stands at the path, so a named pipe or /dev/zero would
// hold it for ever, and it takes a folder, random bytes or UTF-16 text for a file that defines
// nothing. A file that is not there is fine. Throws Error naming the file and what is wrong.
bool checkedFileThere(const QString& role, const QString& path) {
    const files::CheckedFile file(path, files::CheckedFile::kTextFileLimit);
    const QString problem = file.isOpen() ? notText(file.contents()) : file.problem();
    if (!problem.isEmpty())
        throw Error::layer(status::kFail,
                           QStringLiteral("The %1 %2 cannot be read: %3. Make it an INI text file, or "
                                          "remove it.").arg(role, path, problem),
                           kSource);
    return !file.missing();
}

// Which data source files are there.
struct DataSourceFiles {
    bool user = false;
    bool system = false;
};

// Checks the files the driver manager reads, as it finds them: the data sources of the user
// ($ODBCINI, else .odbc.ini in the home folder of the user database) and of the system
// ($ODBCSYSINI, else /etc), the drivers of the system ($ODBCINSTINI in that folder, else
// odbcinst.ini) and of the user ($HOME's .odbcinst.ini).
DataSourceFiles checkedConfiguration() {
    char userFolder[4096 + 2] = {};
    char userName[4096 + 2] = {};
    DataSourceFiles there;
    there.user = checkedFileThere(QStringLiteral("user's ODBC data sources file"), userDataSourceFile());
    there.system = checkedFileThere(QStringLiteral("system's ODBC data sources file"), systemDataSourceFile());
    checkedFileThere(QStringLiteral("ODBC drivers file"), driverRegistrationFile());
    checkedFileThere(QStringLiteral("user's ODBC drivers file"),
                     QString::fromLocal8Bit(odbcinst_user_file_path(userFolder)) + u'/' +
                         QString::fromLocal8Bit(odbcinst_user_file_name(userName)));
    return there;
}

// The entries of section `name` in the files of the current mode; empty when it has none.
QList<QPair<QString, QString>> sectionEntries(const QString& name) {
    const QByteArray section = name.toUtf8();
    QList<QPair<QString, QString>> entries;
    for (const QByteArray& entry : profileString(section, nullptr).split('\0'))
        if (!entry.isEmpty())
            entries.append({QString::fromUtf8(entry).trimmed(),
                            QString::fromUtf8(profileString(section, entry.constData())).trimmed()});
    return entries;
}

}  // namespace

bool isPasswordKeyword(const QString& keyword) {
    return keyword.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
           keyword.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

void checkOdbcConfiguration() {
    checkedConfiguration();
}

std::optional<DataSourceLogin> findDataSource(const QString& name) {
    // Asked of a file that is not there, the driver manager makes an empty one (the user's in
    // either mode that reads it, the system's when it reads only that), so a file that is not
    // there is not asked.
    const DataSourceFiles present = checkedConfiguration();
    if (!present.user && !present.system)
        return std::nullopt;
    const ConfigMode mode(present.user ? ODBC_BOTH_DSN : ODBC_SYSTEM_DSN);
    const QList<QPair<QString, QString>> entries = sectionEntries(name);
    if (entries.isEmpty())
        return std::nullopt;
    DataSourceLogin login;
    for (const auto& [key, value] : entries) {
        const QString& entry = key;  // a lambda of clang 14 cannot capture a structured binding
        const auto is = [&](const char* keyword) { return entry.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0; };
        if (is("UID") || is("Username") || is("User"))
            login.user = value;
        else if (isPasswordKeyword(key) && !value.isEmpty())
            login.hasPassword = true;
    }
    return login;
}

QString userDataSourceFile() {
    char path[4096 + 2] = {};
    _odbcinst_UserINI(path, 0);
    return QString::fromLocal8Bit(path);
}

std::optional<DataSourceDefinition> dataSourceDefinition(const QString& name) {
    const DataSourceFiles present = checkedConfiguration();
    if (present.user) {
        const ConfigMode user(ODBC_USER_DSN);
        if (QList<QPair<QString, QString>> entries = sectionEntries(name); !entries.isEmpty())
            return DataSourceDefinition{userDataSourceFile(), std::move(entries)};
    }
    if (!present.system)
        return std::nullopt;
    const ConfigMode system(ODBC_SYSTEM_DSN);
    QList<QPair<QString, QString>> entries = sectionEntries(name);
    if (entries.isEmpty())
        return std::nullopt;
    return DataSourceDefinition{systemDataSourceFile(), std::move(entries)};
}

QString driverRegistrationFile() {
    char name[4096 + 2] = {};
    return systemFolder() + u'/' + QString::fromLocal8Bit(odbcinst_system_file_name(name));
}

namespace {

QString registeredLibrary(const QString& driver) {
    const QByteArray section = driver.trimmed().toUtf8();
    for (const char* entry : {"Driver64", "Driver"}) {
        QByteArray value(4096, '\0');
        const int length = SQLGetPrivateProfileString(section.constData(), entry, "", value.data(),
                                                      int(value.size()), "odbcinst.ini");
        if (const QString library = QString::fromUtf8(value.left(qBound(0, length, int(value.size())))).trimmed();
            !library.isEmpty())
            return library;
    }
    return {};
}

// Where the driver manager looks for a library named without a folder, in its order.
QStringList libraryFolders() {
    Dl_info manager{};
    dladdr(reinterpret_cast<const void*>(&SQLAllocHandle), &manager);
    const QString system = QFileInfo(QString::fromLocal8Bit(manager.dli_fname)).canonicalPath();
    QStringList folders{system + QStringLiteral("/odbc")};
    folders += qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts);
    folders.append(system);
    return folders;
}

}  // namespace

std::optional<QString> driverLibraryFile(const QString& driver) {
    QString library = driver.trimmed();
    if (!library.contains(u'/'))
        library = registeredLibrary(library);
    if (library.isEmpty())
        return std::nullopt;
    QStringList candidates{library};
    if (!library.contains(u'/')) {
        candidates.clear();
        for (const QString& folder : libraryFolders())
            candidates.append(QDir(folder).filePath(library));
    }
    for (const QString& candidate : candidates)
        if (QFileInfo::exists(candidate))
            return candidate;
    return std::nullopt;
}

void writeUserDataSource(const QString& name, const QList<QPair<QString, QString>>& entries) {
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_ .-]*$")).match(name).hasMatch())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("The data source name '%1' may only hold letters, digits, "
                                          "blanks and _ . -.").arg(name),
                           kSource);
    for (const auto& [key, value] : entries) {
        requireOneLine(QStringLiteral("keyword"), key);
        requireOneLine(key, value);
    }
    checkedConfiguration();
    const ConfigMode user(ODBC_USER_DSN);
    const QByteArray section = name.toUtf8();
    // Replaces the whole definition, so no entry of an earlier one stays behind. Removing a
    // section that is not there fails harmlessly.
    SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, "odbc.ini");
    for (const auto& [key, value] : entries)
        if (!SQLWritePrivateProfileString(section.constData(), key.toUtf8().constData(),
                                          value.toUtf8().constData(), "odbc.ini"))
            failWrite(name);
}

}  // namespace pubs::sql
