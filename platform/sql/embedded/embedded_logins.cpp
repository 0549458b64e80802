/*
 * Keeps the table of logins in an embedded database, checks a login against it and lets a
 * connection change the password of its own login from SQL. Check and change both read the hash
 * through storedHash() and compare through matches(), where a null QString stands for SQL NULL: no
 * password. A database without the table needs addMissingLogins() before checkLogin(), whose
 * SELECT cannot be prepared otherwise. registerPasswordFunction() ties the user name to the
 * connection, and changePassword() gets it back as user data at each call.
 */
#include "platform/sql/embedded/embedded_logins.h"

#include "platform/sql/embedded/password_hash_library.h"
#include "platform/sql/error.h"
#include "platform/sql/sqlite/sqlite_driver.h"
#include "platform/sql/suite_library.h"
#include "platform/sql/sqlite/sqlite_error.h"
#include "platform/sql/sqlite/sqlite_statement.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

namespace pubs::sql::embedded {

namespace {

// The login's hash: nullopt when there is no such login, a null text when it needs no password.
std::optional<QString> storedHash(sqlite3* db, const QString& user) {
    // The comparison is exact, so 'SA' does not find 'sa'; the name is the primary key, so one
    // fetch settles it.
    SqliteStatement select(db, QStringLiteral("SELECT password_hash FROM logins WHERE name = ?"));
    select.bind(0, user, ParamType::Text, ParamDirection::Input);
    select.execute();
    if (!select.fetch())
        return std::nullopt;
    // Callers ask isNull() of this text, so a NULL hash has to arrive as a null QString, not just
    // an empty one.
    return select.value(0).toString();
}

// Stricter than checkLogin() for a login without a password: here only an empty password matches
// it.
bool matches(const QString& hash, std::string_view password) {
    if (hash.isNull())
        return password.empty();
    return passwordHashLibrary().verify(hash.toUtf8(), password);
}

// The text is asked for before its size, since that call may convert the value to UTF-8 and so
// change the byte count. SQL NULL becomes an empty view, the same as ''. The view points into
// SQLite's memory and must not outlive the function call.
std::string_view textOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, std::size_t(sqlite3_value_bytes(value))) : std::string_view();
}

// Lives on the heap and belongs to SQLite once registered.
struct PasswordFunction {
    QString user;
};

// pubs_change_password(old, new); see registerPasswordFunction().
void changePassword(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* function = static_cast<const PasswordFunction*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    const std::string_view oldPassword = textOf(arguments[0]);
    const std::string_view newPassword = textOf(arguments[1]);
    // An Error must not pass through SQLite's C code, so it becomes an SQL error here. The later
    // handler would not do for a failed load, as sqlite3_errmsg() knows nothing of it.
    try {
        passwordHashLibrary();  // first, so that a missing library gives its own message
    } catch (const Error& error) {
        sqlite3_result_error(context, error.first().description.toUtf8().constData(), -1);
        return;
    }
    try {
        const std::optional<QString> hash = storedHash(db, function->user);
        // With a NULL hash, the old password '' passes and 'x' returns 1.
        if (!hash || !matches(*hash, oldPassword)) {
            sqlite3_result_int(context, 1);
            return;
        }
        QString newHash;  // null: no password
        if (!newPassword.empty()) {
            const std::optional<QString> made = passwordHashLibrary().hash(newPassword);
            if (!made) {
                sqlite3_result_error_nomem(context);
                return;
            }
            newHash = *made;
        }
        // Only over the hash just checked: a change made meanwhile by another program wins.
        SqliteStatement update(db, QStringLiteral(
            "UPDATE logins SET password_hash = ? WHERE name = ? AND password_hash IS ?"));
        // No password is stored as NULL; an empty text would later be taken for a hash to verify.
        update.bind(0, newHash.isNull() ? nullValue() : Value(newHash), ParamType::Text, ParamDirection::Input);
        update.bind(1, function->user, ParamType::Text, ParamDirection::Input);
        // NULL must be bound as NULL: IS matches it, where = would find no row and a login without
        // a password could never get one.
        update.bind(2, hash->isNull() ? nullValue() : Value(*hash), ParamType::Text, ParamDirection::Input);
        update.execute();
        // The primary key limits the count to 1; 0 means that the hash changed or the row went
        // after it was read.
        sqlite3_result_int(context, update.rowsAffected() == 1 ? 0 : 1);
    } catch (const Error&) {
        // The engine's own message and code, as it would report them for the statement itself.
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        // Must follow sqlite3_result_error(), which sets the code back to SQLITE_ERROR.
        sqlite3_result_error_code(context, sqlite3_extended_errcode(db));
    }
}

}  // namespace

const PasswordHashLibrary& passwordHashLibrary() {
    // Initialised once, also with several threads; if loading throws, the next call tries again.
    static const PasswordHashLibrary& library =
        suiteLibrary<PasswordHashLibrary>(PUBS_PASSWORD_HASH_LIBRARY, "pubs_password_hash_library",
                                          QStringLiteral("password hashes (libsodium)"));
    return library;
}

// Can be run again: an existing `sa` keeps its hash. The CHECK is needed because SQLite does not
// enforce the 128 of varchar(128).
QString loginsSql() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS logins ("
        " name varchar(128) NOT NULL PRIMARY KEY CHECK (length(name) BETWEEN 1 AND 128),"
        " password_hash text"
        ");"
        "INSERT OR IGNORE INTO logins (name) VALUES ('sa');");
}

// Looks first, so a database that has the table starts no write transaction.
void addMissingLogins(SqliteDriver& driver) {
    SqliteStatement exists(driver.handle(),
                           QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'logins'"));
    exists.execute();
    if (exists.fetch())
        return;
    // Two programs may meet here; the statements add nothing that is there already.
    driver.beginTransaction(TransactionKind::Write);
    // Table and `sa` appear together or not at all.
    try {
        driver.executeScript(loginsSql());
        driver.commit();
    } catch (...) {
        driver.rollback();
        throw;
    }
}

void checkLogin(SqliteDriver& driver, const QString& user, const QString& password) {
    const std::optional<QString> hash = storedHash(driver.handle(), user);
    bool accepted = hash.has_value() && hash->isNull();
    if (hash && !accepted) {
        // A copy of its own that can be overwritten after the comparison, whether or not it
        // matched; the caller's QString stays as it is.
        QByteArray text = password.toUtf8();
        accepted = matches(*hash, std::string_view(text.constData(), std::size_t(text.size())));
        passwordHashLibrary().wipe(text.data(), std::size_t(text.size()));
    }
    // An unknown name and a wrong password give the same message, which does not tell which it
    // was.
    if (!accepted)
        throw Error({{status::kLoginFailed,
                      QStringLiteral("The embedded database refused the login of user '%1': check the user "
                                     "name and password.").arg(user),
                      kSqliteSource, QStringLiteral("28000"), 0}},
                    Error::Origin::Provider);
}

// SQLite enforces the two arguments, so changePassword() reads both without counting them.
void registerPasswordFunction(SqliteDriver& driver, const QString& user) {
    // Direct calls only: a trigger or view of a file from elsewhere cannot change a password.
    checkSqlite(driver.handle(),
                sqlite3_create_function_v2(driver.handle(), "pubs_change_password", 2,
                                           SQLITE_UTF8 | SQLITE_DIRECTONLY, new PasswordFunction{user},
                                           changePassword, nullptr, nullptr, [](void* function) {
                                               // SQLite calls this when the function is replaced,
                                               // the connection closes or the registration itself
                                               // fails, so nothing else may delete the object.
                                               delete static_cast<PasswordFunction*>(function);
                                           }));
}

}  // namespace pubs::sql::embedded
