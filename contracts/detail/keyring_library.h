#pragma once

#include <QString>

#include <optional>

namespace pubs::settings::detail {

// The table of the suite's keyring library (libpubs_keyring.so, see system_keyring.cpp), which
// holds QtKeychain and is loaded at the first password looked up or remembered (see
// platform/sql/suite_library.h).
struct KeyringLibrary {
    // The password stored for `key` of `service`; nullopt when there is none or the keyring
    // cannot be reached.
    std::optional<QString> (*read)(const QString& service, const QString& key);
    // Stores `password` for `key` of `service`; false when the keyring did not take it.
    bool (*write)(const QString& service, const QString& key, const QString& password);
};

// Loads the library at the first call; throws sql::Error when it cannot.
const KeyringLibrary& keyringLibrary();

}  // namespace pubs::settings::detail
