#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>

namespace pubs::sql::embedded {

// The table of the suite's password-hash library (libpubs_password_hashes.so, see
// sodium_password_hashes.cpp), which holds libsodium and is loaded at the first password checked
// or changed (see platform/sql/suite_library.h): a login without a password loads none of it.
struct PasswordHashLibrary {
    // Whether `password` is the one whose hash is `hash`, a text that `hash` wrote.
    bool (*verify)(const QByteArray& hash, std::string_view password);
    // The Argon2id hash of `password` at the interactive costs, as a text that holds its salt
    // and costs; nullopt when there is not enough memory.
    std::optional<QString> (*hash)(std::string_view password);
    // Overwrites `size` bytes at `data` with zeros, in a way the compiler keeps.
    void (*wipe)(void* data, std::size_t size);
};

// Loads the library at the first call; throws Error when it cannot.
const PasswordHashLibrary& passwordHashLibrary();

}  // namespace pubs::sql::embedded
