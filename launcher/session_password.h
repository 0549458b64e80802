#pragma once

#include "contracts/settings.h"

#include <QString>

namespace pubs::launcher {

// The password of the login that a Test connection last reached, kept in the launcher's memory
// for the rest of its session, so that without a keyring each test after it does not ask again.
// It is never written anywhere, and the programs the launcher starts never get it: they start
// with the launcher's own environment and no arguments. One login's at a time: asked for
// another login (another provider, server or file, or user), as a test after the user changed
// the server or the user asks, it is dropped, as it is when the launcher ends. What is dropped
// is overwritten where it is the last copy.
class SessionPassword {
public:
    SessionPassword() = default;
    ~SessionPassword();
    SessionPassword(const SessionPassword&) = delete;
    SessionPassword& operator=(const SessionPassword&) = delete;

    // The password kept for `login`; empty, with the one kept dropped, for another login.
    QString passwordFor(const sql::ConnectInfo& login);
    // Keeps the password with which `reached` just connected (none when it had none).
    void keep(const sql::ConnectInfo& reached);
    void forget();

private:
    sql::ConnectInfo kept_;
};

}  // namespace pubs::launcher
