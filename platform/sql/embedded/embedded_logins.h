#pragma once

#include <QString>

namespace pubs::sql {
class SqliteDriver;
}

namespace pubs::sql::embedded {

// The logins of an embedded database live in its table `logins`: a name and the Argon2id hash
// of the login's password as libsodium's crypto_pwhash_str writes it (the text holds its salt
// and costs), or NULL for a login that needs no password. The password itself is never stored.
// A database starts with the one login `sa`, without a password, so a fresh machine needs none.

// The statements that add the table and `sa` where they are missing.
QString loginsSql();

// Adds the logins to a database made before there were any; its data stays as it was.
void addMissingLogins(SqliteDriver& driver);

// Throws Error (status::kLoginFailed) unless `user` is a login of the database and `password`
// its password. A login without a password accepts whatever password is given: a password
// meant for a server (PUBS_PASSWORD, say) does not lock the user out of a fresh machine.
void checkLogin(SqliteDriver& driver, const QString& user, const QString& password);

// Registers on the connection, logged in as `user`, the function behind the embedded
// database's procedure sp_password:
//
//   SELECT pubs_change_password(?, ?)      -- old password, new password
//
// It checks the old password against the login's (an empty one for a login without a
// password), stores the hash of the new one and returns 0; an empty new password leaves the
// login without one. It returns 1 and changes nothing when the old password is wrong or the
// login has gone. The passwords are read where SQLite holds the bound values and copied nowhere.
void registerPasswordFunction(SqliteDriver& driver, const QString& user);

}  // namespace pubs::sql::embedded
