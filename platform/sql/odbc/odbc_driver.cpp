#include "platform/sql/odbc/odbc_driver.h"

#include "platform/com/library_file.h"
#include "platform/sql/call_text.h"
#include "platform/sql/odbc/odbc_data_sources.h"
#include "platform/sql/odbc/odbc_dialect.h"
#include "platform/sql/odbc/odbc_error.h"
#include "platform/sql/odbc/odbc_statement.h"
#include "platform/sql/odbc/postgres_cursor_call.h"
#include "platform/sql/odbc/postgres_statements.h"

#include <QRegularExpression>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include <sqlext.h>

namespace pubs::sql {

namespace {

const QString kDriverManager = QStringLiteral("ODBC driver manager");

// How long a connect waits for the server's answer. Without a limit psqlODBC waits for ever on
// a server that takes the connection and says nothing, and the program with it.
constexpr int kLoginTimeoutSeconds = 15;

SQLHANDLE odbc3Environment(const OdbcHandle& environment) {
    checkOdbc(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                            reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_HANDLE_ENV, environment.get(), kDriverManager);
    return environment.get();
}

// psqlODBC's own connection attributes (its psqlodbc.h), which take the options of a
// connection text after the connect too.
constexpr SQLINTEGER kPsqlOdbcDebug = 65536;
constexpr SQLINTEGER kPsqlOdbcCommLog = 65537;
constexpr SQLINTEGER kPsqlOdbcServerSidePrepare = 65540;
constexpr SQLINTEGER kPsqlOdbcUnknownSizes = 65542;
constexpr SQLINTEGER kPsqlOdbcBoolsAsChar = 65545;

// Chosen by trying each against PostgreSQL 15 with psqlODBC 13.02:
// - UseServerSidePrepare=0: psqlODBC writes each bound value into the statement as a literal
//   of its own escaping. With server-side prepare, its default, every "{? = call f(?)}" with a
//   return value fails ("function f() does not exist").
//   Nor would it refuse a text with a second statement: psqlODBC splits such a text and
//   prepares each part, so prepare() refuses it itself.
// - Bound values other than SQL_INTEGER and SQL_SMALLINT are then written untyped ('1'), and
//   the server takes their type from where they stand. So integers are bound as SQL_BIGINT:
//   1 or 0 is accepted for the boolean column contract (the statement way of the author
//   programs binds 1/0) and is still an integer where one is compared. SQL_INTEGER would be
//   written as 1::int4, which a boolean column refuses.
// - BoolsAsChar=0: a boolean column is described as SQL_BIT and reads as a Boolean; by default
//   it is a varchar holding "1" or "0".
// - UnknownSizes=2: a column without a declared length (varchar, an expression) is described
//   with the length of its longest value, so a bound buffer holds it.
// - CommLog=0, Debug=0: the logs a connection of its own writes (a data source's section of
//   odbc.ini can switch them on) hold libpq's connection parameters, password included, and
//   every statement with its values. The logs odbcinst.ini switches on for the whole driver
//   are opened when it loads, before any of this is read; they hold the connection texts the
//   driver is given, which is why no password is put into one (see connectPsqlOdbc()).
struct PsqlOdbcOption {
    const char* keyword;
    SQLINTEGER attribute;
    SQLULEN value;
};
constexpr PsqlOdbcOption kPsqlOdbcOptions[] = {
    {"UseServerSidePrepare", kPsqlOdbcServerSidePrepare, 0},
    {"BoolsAsChar", kPsqlOdbcBoolsAsChar, 0},
    {"UnknownSizes", kPsqlOdbcUnknownSizes, 2},
    {"CommLog", kPsqlOdbcCommLog, 0},
    {"Debug", kPsqlOdbcDebug, 0},
};

}  // namespace

QString psqlOdbcOptions() {
    QString text;
    for (const PsqlOdbcOption& option : kPsqlOdbcOptions)
        text += QStringLiteral("%1=%2;").arg(QLatin1String(option.keyword)).arg(option.value);
    return text;
}

namespace {

// The same options on a connection made without them, as one to a data source is.
void setPsqlOdbcOptions(SQLHDBC connection, const QString& source) {
    for (const PsqlOdbcOption& option : kPsqlOdbcOptions)
        checkOdbc(SQLSetConnectAttr(connection, option.attribute, reinterpret_cast<SQLPOINTER>(option.value), 0),
                  SQL_HANDLE_DBC, connection, source);
}

// The values of a call of the password procedure are passwords. Written into the statement text,
// they would be shown in pg_stat_activity and written to a statement log; prepared on the
// server, they travel as bound values only.
bool callsPasswordProcedure(const QString& sql) {
    static const QRegularExpression call(QStringLiteral(R"(\bsp_password"?\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    return call.match(sql).hasMatch();
}

// Prepares on the server while it lives. A statement keeps the way it was prepared, so the
// attribute may be set for one prepare and reset at once.
class ServerSidePrepare {
public:
    ServerSidePrepare(SQLHDBC connection, const QString& source) : connection_(connection) {
        checkOdbc(SQLSetConnectAttr(connection_, kPsqlOdbcServerSidePrepare, reinterpret_cast<SQLPOINTER>(1), 0),
                  SQL_HANDLE_DBC, connection_, source);
    }
    ~ServerSidePrepare() {
        // Failing, it leaves the connection binding on the server: slower, never less safe.
        SQLSetConnectAttr(connection_, kPsqlOdbcServerSidePrepare, reinterpret_cast<SQLPOINTER>(0), 0);
    }
    ServerSidePrepare(const ServerSidePrepare&) = delete;
    ServerSidePrepare& operator=(const ServerSidePrepare&) = delete;

private:
    SQLHDBC connection_;
};

}  // namespace

QString bracedConnectionValue(const QString& value) {
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString bareConnectionValue(const QString& what, const QString& value, const QString& source) {
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(QChar()))
        throw Error::layer(status::kBadConnectionText,
                           QStringLiteral("The %1 '%2' contains ';', '{' or '}', which cannot be "
                                          "passed to the ODBC driver.").arg(what, value),
                           source);
    return value;
}

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        return;
    handle_ = SQL_NULL_HANDLE;
    if (type == SQL_HANDLE_ENV)
        throw Error::layer(status::kFail,
                           QStringLiteral("The ODBC driver manager cannot be started (is unixODBC installed?)."),
                           kDriverManager);
    throwOdbcError(rc, type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent, kDriverManager);
}

OdbcHandle::~OdbcHandle() {
    if (handle_ != SQL_NULL_HANDLE)
        SQLFreeHandle(type_, handle_);
}

OdbcConnection::OdbcConnection()
    : environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE),
      connection(SQL_HANDLE_DBC, odbc3Environment(environment)) {}

OdbcConnection::~OdbcConnection() {
    idleStatements.clear();  // a disconnect frees the statements of the connection itself
    // A failed disconnect (a connection the server dropped) leaves nothing to do but free it.
    if (connected)
        SQLDisconnect(connection.get());
}

namespace {

// Where libpq finds the password file of a connection (see LibpqPasswordFile).
constexpr QLatin1StringView kPasswordFileFolder{"/proc/self/fd/"};

// Drivers may repeat the connection text in a message: it goes, and so does any password
// keyword they write back in their own spelling. libpq names the password file a refused
// password came from: the suite's own, which means nothing to a user.
QString withoutSecrets(QString message, const QString& connectionText) {
    static const QRegularExpression password(
        QStringLiteral(R"((\bPWD|\bPassword)\s*=\s*(\{(?:[^}]|\}\})*\}|[^;]*))"),
        QRegularExpression::CaseInsensitiveOption);
    if (!connectionText.isEmpty())
        message.remove(connectionText);
    QStringList lines = message.split(u'\n');
    lines.removeIf([](const QString& line) { return line.contains(kPasswordFileFolder); });
    return lines.join(u'\n').replace(password, QStringLiteral("\\1=****"));
}

bool anyRecord(const QList<ErrorRecord>& records, const std::function<bool(const ErrorRecord&)>& test) {
    return std::any_of(records.begin(), records.end(), test);
}

// The database a refused connect says is not there: the one PostgreSQL names (a data source
// names its own, which the suite does not know), or the one asked of SQL Server.
QString missingDatabase(const QList<ErrorRecord>& records, const QString& asked) {
    static const QRegularExpression postgres(QStringLiteral(R"re(database "([^"]*)" does not exist)re"));
    for (const ErrorRecord& record : records) {
        if (const QRegularExpressionMatch named = postgres.match(record.description); named.hasMatch())
            return named.captured(1);
        if (!asked.isEmpty() && record.description.contains(QLatin1String("Cannot open database")))
            return asked;
    }
    return {};
}

Error connectError(QList<ErrorRecord> records, const OdbcTarget& target, const QString& connectionText) {
    for (ErrorRecord& record : records)
        record.description = withoutSecrets(record.description, connectionText);
    QString what;
    qint32 number = status::kFail;
    // A data source names its server in odbc.ini, a connection of the suite in its settings.
    const QString whereServerIsNamed =
        target.driverName.isEmpty() ? QStringLiteral("its entry of odbc.ini") : QStringLiteral("the settings");
    if (anyRecord(records, [](const ErrorRecord& r) {
            return r.sqlState == QLatin1String("IM002") || r.sqlState == QLatin1String("IM003") ||
                   r.description.contains(QLatin1String("Can't open lib"));
        })) {
        what = target.driverName.isEmpty()
                   ? QStringLiteral("%1 is not defined in odbc.ini, or its ODBC driver is not "
                                    "installed.").arg(target.server)
                   : QStringLiteral("The ODBC driver '%1' is not installed or not registered in "
                                    "odbcinst.ini; install the package %2.")
                         .arg(target.driverName, target.driverPackage);
    } else if (anyRecord(records, [](const ErrorRecord& r) {
                   // psqlODBC passes on libpq's words; the standard state is FreeTDS's
                   return r.sqlState == QLatin1String("HYT00") || r.description.contains(QLatin1String("timeout expired"));
               })) {
        what = QStringLiteral("%1 did not answer within %2 seconds: check that the server is running and "
                              "that the server name and port in %3 are its own.")
                   .arg(target.server).arg(kLoginTimeoutSeconds).arg(whereServerIsNamed);
    } else if (anyRecord(records, [](const ErrorRecord& r) { return r.number == status::kLoginFailed; })) {
        number = status::kLoginFailed;
        what = QStringLiteral("%1 refused the login of user '%2': check the user name and password.")
                   .arg(target.server, target.user);
    } else if (const QString missing = missingDatabase(records, target.database); !missing.isEmpty()) {
        what = target.database.isEmpty()
                   ? QStringLiteral("%1 names the database '%2', which its server does not have: correct "
                                    "Database in its entry of odbc.ini, or create the database with "
                                    "pubs-admin create-server.").arg(target.server, missing)
                   : QStringLiteral("%1 has no database '%2'; create it with pubs-admin create-server.")
                         .arg(target.server, missing);
    } else {
        what = QStringLiteral("Cannot reach %1: check the server name and port in %2 and that the server "
                              "is running.").arg(target.server, whereServerIsNamed);
    }
    what[0] = what[0].toUpper();
    records.prepend({number, what, target.source, records.isEmpty() ? QString() : records.front().sqlState, 0});
    return Error(std::move(records), Error::Origin::Provider);
}

// A password for libpq that stays out of every connection text: psqlODBC's debug log, which
// odbcinst.ini may switch on for the driver, takes each text the driver is given. libpq reads it
// from a password file of its format that lives only in the memory of this process, which
// another process can open only where it could read that memory, and is gone with the
// connect. libpq consults such a file only for a password given neither in its parameters nor
// in PGPASSWORD.
class LibpqPasswordFile {
public:
    LibpqPasswordFile(const QString& password, const QString& source) {
        if (password.isEmpty())
            return;
        // A password file holds one password a line.
        if (password.contains(u'\n') || password.contains(u'\r') || password.contains(QChar()))
            throw Error::layer(status::kBadConnectionText,
                               QStringLiteral("The password holds a line break or a null character, which "
                                              "the PostgreSQL driver cannot be given."),
                               source);
        QByteArray line = password.toUtf8();
        line.replace('\\', "\\\\").replace(':', "\\:");
        line = "*:*:*:*:" + line + '\n';
        fd_ = ::memfd_create("pubs-password", MFD_CLOEXEC);
        // libpq takes a file that others may read for no password file at all.
        if (fd_ < 0 || ::fchmod(fd_, 0600) != 0 || ::write(fd_, line.constData(), size_t(line.size())) != line.size())
            throw Error::layer(status::kFail,
                               QStringLiteral("The password cannot be handed to the PostgreSQL driver: %1.")
                                   .arg(QString::fromLocal8Bit(std::strerror(errno))),
                               source);
    }
    ~LibpqPasswordFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LibpqPasswordFile(const LibpqPasswordFile&) = delete;
    LibpqPasswordFile& operator=(const LibpqPasswordFile&) = delete;

    // libpq's keyword for the file; empty for no password.
    QString libpqOption() const {
        return fd_ < 0 ? QString() : QStringLiteral("passfile=%1%2").arg(kPasswordFileFolder).arg(fd_);
    }

private:
    int fd_ = -1;
};

SharedOdbcConnection allocateConnection(const OdbcTarget& target) {
    auto connection = std::make_shared<OdbcConnection>();
    checkOdbc(SQLSetConnectAttr(connection->connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kLoginTimeoutSeconds)), 0),
              SQL_HANDLE_DBC, connection->connection.get(), target.source);
    return connection;
}

SharedOdbcConnection connected(SharedOdbcConnection connection, SQLRETURN rc, const OdbcTarget& target,
                               const QString& connectionText) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        throw connectError(odbcDiagnostics(SQL_HANDLE_DBC, connection->connection.get(), target.source),
                           target, connectionText);
    connection->connected = true;
    return connection;
}

SharedOdbcConnection openConnection(const QString& connectionText, const OdbcTarget& target) {
    SharedOdbcConnection connection = allocateConnection(target);
    const SQLRETURN rc = SQLDriverConnectW(
        connection->connection.get(), nullptr,
        const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(connectionText.utf16())),
        SQLSMALLINT(connectionText.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    return connected(std::move(connection), rc, target, connectionText);
}

// User and password go as arguments, which psqlODBC's debug log does not take. (It logs every
// text a wide call gives it, as it converts it, so this call is the narrow one; unixODBC then
// counts the connection as one of an ANSI application.)
SharedOdbcConnection openDataSource(const QString& name, const QString& user, const QString& password,
                                    const OdbcTarget& target) {
    SharedOdbcConnection connection = allocateConnection(target);
    const QByteArray dsn = name.toUtf8(), uid = user.toUtf8(), pwd = password.toUtf8();
    const auto narrow = [](const QByteArray& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())); };
    const SQLRETURN rc = SQLConnect(connection->connection.get(), narrow(dsn), SQLSMALLINT(dsn.size()), narrow(uid),
                                    SQLSMALLINT(uid.size()), narrow(pwd), SQLSMALLINT(pwd.size()));
    return connected(std::move(connection), rc, target, {});
}

SharedOdbcConnection openPsqlOdbc(const QString& connectionText, const QString& password,
                                  const OdbcTarget& target, const QString& libpqOptions = {}) {
    const LibpqPasswordFile file(password, target.source);
    // psqlODBC hands pqopt's text to libpq as it stands: keywords separated by blanks.
    QStringList options{libpqOptions, file.libpqOption()};
    options.removeAll(QString());
    if (options.isEmpty())
        return openConnection(connectionText, target);
    return openConnection(connectionText + QStringLiteral("pqopt={%1};").arg(options.join(u' ')), target);
}

// dlopen maps a driver's library without looking at its size, and a truncated one ends the
// process with SIGBUS when the loader touches a page past its end.
void requireLoadableDriver(const QString& driver, const OdbcTarget& target) {
    const std::optional<QString> library = driverLibraryFile(driver);
    if (!library)
        return;  // the driver manager says what is missing
    const std::optional<QString> problem = com::libraryFileProblem(*library);
    if (!problem)
        return;
    QString what = QStringLiteral("The ODBC driver library '%1' of %2 cannot be loaded: %3.")
                       .arg(*library, target.server, *problem);
    if (!target.driverPackage.isEmpty())
        what += QStringLiteral(" Reinstall the package %1.").arg(target.driverPackage);
    throw Error::layer(status::kFail, what, target.source);
}

// Whether a data source switches on psqlODBC's logs of its connections (see psqlOdbcOptions()).
bool asksForDriverLogs(const DataSourceDefinition& definition) {
    return std::any_of(definition.entries.begin(), definition.entries.end(), [](const auto& entry) {
        const QString& key = entry.first;
        // psqlODBC reads them as numbers, as atoi does: anything but a number is 0.
        return (key.compare(QLatin1String("Debug"), Qt::CaseInsensitive) == 0 ||
                key.compare(QLatin1String("CommLog"), Qt::CaseInsensitive) == 0) &&
               std::atoi(entry.second.toUtf8().constData()) != 0;
    });
}

QString entryOf(const DataSourceDefinition& definition, const QString& keyword) {
    for (const auto& [key, value] : definition.entries)
        if (key.compare(keyword, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString infoText(SQLHDBC connection, SQLUSMALLINT item, const QString& source) {
    SQLWCHAR text[256] = {};
    SQLSMALLINT bytes = 0;
    checkOdbc(SQLGetInfoW(connection, item, text, sizeof text, &bytes), SQL_HANDLE_DBC, connection, source);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text),
                              qMin<qsizetype>(bytes / 2, std::size(text) - 1));
}

// Whether texts bound as SQL_C_CHAR arrive as UTF-8, which a list can keep as they are: psqlODBC
// converts them to the encoding of the process's locale (a UTF-8 one in a Qt program), FreeTDS
// to its ClientCharset. Seen once per connection, on a text that no single-byte code page
// holds, rather than assumed from names and settings.
bool deliversUtf8(SQLHDBC connection) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
        return false;
    const QString probe = QStringLiteral("SELECT N'\u0144\u4e2d'");
    constexpr std::string_view kUtf8 = "\xc5\x84\xe4\xb8\xad";
    char bytes[16] = {};
    SQLLEN length = 0;
    const bool utf8 =
        SQL_SUCCEEDED(SQLExecDirectW(statement, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(probe.utf16())),
                                     SQLINTEGER(probe.size()))) &&
        SQL_SUCCEEDED(SQLBindCol(statement, 1, SQL_C_CHAR, bytes, sizeof bytes, &length)) &&
        SQLFetch(statement) == SQL_SUCCESS && length == SQLLEN(kUtf8.size()) &&
        std::string_view(bytes, kUtf8.size()) == kUtf8;
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return utf8;
}

SQLUINTEGER infoNumber(SQLHDBC connection, SQLUSMALLINT item, const QString& source) {
    SQLUINTEGER number = 0;
    checkOdbc(SQLGetInfoW(connection, item, &number, sizeof number, nullptr), SQL_HANDLE_DBC,
              connection, source);
    return number;
}

}  // namespace

OdbcDriver::OdbcDriver(SharedOdbcConnection connection, QString source)
    : connection_(std::move(connection)), source_(std::move(source)) {
    const SQLHDBC handle = connection_->connection.get();
    dbmsName_ = infoText(handle, SQL_DBMS_NAME, source_);
    dialect_ = dialectForDbms(dbmsName_, source_);
    connection_->textsAsUtf8 = deliversUtf8(handle);
    constexpr SQLUINTEGER kGetDataAnywhere = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK;
    connection_->getDataOnAnyRow = (infoNumber(handle, SQL_GETDATA_EXTENSIONS, source_) &
                                    kGetDataAnywhere) == kGetDataAnywhere;
    connection_->rowCountsPerSet =
        infoNumber(handle, SQL_PARAM_ARRAY_ROW_COUNTS, source_) == SQL_PARC_BATCH;
    connection_->preparesArrays = dialect_->engine() == Engine::PostgreSQL;
}

std::unique_ptr<OdbcDriver> OdbcDriver::connect(const QString& connectionText, const OdbcTarget& target) {
    checkOdbcConfiguration();
    requireLoadableDriver(target.driverName, target);
    return std::unique_ptr<OdbcDriver>(new OdbcDriver(openConnection(connectionText, target), target.source));
}

std::unique_ptr<OdbcDriver> OdbcDriver::connectPsqlOdbc(const QString& connectionText, const QString& password,
                                                        const OdbcTarget& target, const QString& libpqOptions) {
    checkOdbcConfiguration();
    requireLoadableDriver(target.driverName, target);
    return std::unique_ptr<OdbcDriver>(
        new OdbcDriver(openPsqlOdbc(connectionText, password, target, libpqOptions), target.source));
}

std::unique_ptr<OdbcDriver> OdbcDriver::connectDataSource(const QString& name, const QString& user,
                                                          const QString& password) {
    checkOdbcConfiguration();
    const OdbcTarget target{QStringLiteral("ODBC data source '%1'").arg(name),
                            QStringLiteral("the ODBC data source '%1'").arg(name), {}, {}, {}, user};
    SharedOdbcConnection connection;
    bool withOptions = false;
    const std::optional<DataSourceDefinition> definition = dataSourceDefinition(name);
    if (definition)
        requireLoadableDriver(entryOf(*definition, QStringLiteral("Driver")), target);
    if (definition && asksForDriverLogs(*definition)) {
        // Its logs would take the password: a connection text, where it does not go, switches
        // them off. Only psqlODBC reads these settings.
        QString text = QStringLiteral("DSN=%1;").arg(bareConnectionValue(QStringLiteral("data source name"), name, target.source));
        if (!user.isEmpty())
            text += QStringLiteral("UID=%1;").arg(bareConnectionValue(QStringLiteral("user name"), user, target.source));
        connection = openPsqlOdbc(text + psqlOdbcOptions(), password, target);
        withOptions = true;
    } else {
        connection = openDataSource(name, user, password, target);
    }
    const QString dbms = infoText(connection->connection.get(), SQL_DBMS_NAME, target.source);
    // The data source's own settings are psqlODBC's defaults, with which booleans read as
    // texts and return values fail.
    if (!withOptions && dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        setPsqlOdbcOptions(connection->connection.get(), target.source);
    return std::unique_ptr<OdbcDriver>(new OdbcDriver(std::move(connection), dbms + QStringLiteral(" ODBC driver")));
}

OdbcDriver::~OdbcDriver() {
    if (inTransaction_) {
        // Whatever was not committed is dropped; the server would do the same on disconnect.
        SQLEndTran(SQL_HANDLE_DBC, connection_->connection.get(), SQL_ROLLBACK);
    }
}

std::unique_ptr<Statement> OdbcDriver::prepare(const QString& sql) {
    // psqlODBC runs the statements of a text one after the other, with or without server-side
    // prepare (it splits the text itself), where SQLite refuses a second one. GetList's
    // condition, the one text a caller writes, must stay one condition on every engine.
    if (dialect_->engine() == Engine::PostgreSQL && holdsSeveralPostgresStatements(sql))
        throw Error::layer(status::kErrorsInCommand,
                           QStringLiteral("Only one statement can be run at a time."), source_);
    std::optional<CallText> call = readCall(sql);
    QString text = sql;
    if (call) {
        // A system procedure named where SQL Server keeps it goes to the one of this database.
        CallText mapped = dialect_->callInConnectedDatabase(*call);
        if (mapped.name != call->name) {
            text = callEscape(mapped);
            call = std::move(mapped);
        }
    }
    if (dialect_->engine() == Engine::PostgreSQL && callsPasswordProcedure(text)) {
        const ServerSidePrepare onServer(connection_->connection.get(), source_);
        return std::make_unique<OdbcStatement>(connection_, text, source_);
    }
    if (dialect_->engine() == Engine::PostgreSQL && call && givesRowsThroughCursor(*call))
        return std::make_unique<PostgresCursorCall>(connection_, *call, source_);
    return std::make_unique<OdbcStatement>(connection_, text, source_);
}

// The procedure call `sql` holds. A call escape this suite's reader refuses (a literal
// argument, say) is left to the ODBC driver, which decides what ODBC allows.
std::optional<CallText> OdbcDriver::readCall(const QString& sql) const {
    try {
        return parseCallText(sql, source_);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Whether `call` is one the driver must map itself: of a function that gives its rows through a
// cursor. Every other call goes to psqlODBC, which translates call escapes itself.
bool OdbcDriver::givesRowsThroughCursor(const CallText& call) {
    // Asked once per name and connection: a function redefined meanwhile is seen by the next
    // connection.
    const QString name = PostgresCursorCall::functionName(call);
    auto known = cursorFunctions_.find(name);
    if (known == cursorFunctions_.end())
        known = cursorFunctions_.insert(name, PostgresCursorCall::takesCursor(connection_, call, source_));
    return *known;
}

void OdbcDriver::executeScript(const QString& sql) {
    executeDirect(*connection_, sql, source_);
}

void OdbcDriver::setAutoCommit(bool on) {
    checkOdbc(SQLSetConnectAttr(connection_->connection.get(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, connection_->connection.get(), source_);
}

// A server takes its locks as rows are written, so a transaction that will write begins as
// one that reads.
void OdbcDriver::beginTransaction(TransactionKind) {
    if (inTransaction_)
        throw Error::layer(status::kErrorsInCommand, QStringLiteral("A transaction is already running."), source_);
    setAutoCommit(false);
    inTransaction_ = true;
}

void OdbcDriver::endTransaction(SQLSMALLINT completion) {
    // The transaction is over whatever the outcome: a failed commit or rollback leaves the
    // server to roll back, and the connection returns to committing each statement.
    inTransaction_ = false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, connection_->connection.get(), completion);
    try {
        checkOdbc(rc, SQL_HANDLE_DBC, connection_->connection.get(), source_);
    } catch (const Error&) {
        SQLEndTran(SQL_HANDLE_DBC, connection_->connection.get(), SQL_ROLLBACK);
        SQLSetConnectAttr(connection_->connection.get(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        throw;
    }
    setAutoCommit(true);
}

void OdbcDriver::commit() {
    if (!inTransaction_)
        throw Error::layer(status::kErrorsInCommand, QStringLiteral("No transaction is running."), source_);
    endTransaction(SQL_COMMIT);
}

void OdbcDriver::rollback() {
    if (inTransaction_)
        endTransaction(SQL_ROLLBACK);
}

}  // namespace pubs::sql
