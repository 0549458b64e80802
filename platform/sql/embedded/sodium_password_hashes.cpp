// The suite's password-hash library: the Argon2id hashes of embedded logins, by libsodium.
// Loaded at its first use only (see password_hash_library.h).
#include "platform/sql/embedded/password_hash_library.h"

#include <sodium.h>

namespace {

using pubs::sql::embedded::PasswordHashLibrary;

bool verify(const QByteArray& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.constData(), password.data(), password.size()) == 0;
}

std::optional<QString> hash(std::string_view password) {
    char text[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(text, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return QString::fromLatin1(text);
}

}  // namespace

// No table when libsodium cannot start (it finds no source of random bytes).
extern "C" __attribute__((visibility("default"))) const void* pubs_password_hash_library() {
    static const PasswordHashLibrary library{verify, hash, sodium_memzero};
    static const bool started = sodium_init() >= 0;  // thread-safe, and run once
    return started ? &library : nullptr;
}
