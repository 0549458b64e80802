#include "launcher/session_password.h"

#include "platform/forms/password_box.h"

namespace pubs::launcher {

namespace {

bool sameLogin(const sql::ConnectInfo& a, const sql::ConnectInfo& b) {
    return a.provider == b.provider && a.location == b.location && a.user == b.user;
}

}  // namespace

SessionPassword::~SessionPassword() {
    forget();
}

QString SessionPassword::passwordFor(const sql::ConnectInfo& login) {
    if (!sameLogin(login, kept_))
        forget();
    return kept_.password;
}

void SessionPassword::keep(const sql::ConnectInfo& reached) {
    if (sameLogin(reached, kept_) && reached.password == kept_.password)
        return;  // kept already
    forget();
    if (reached.password.isEmpty())
        return;
    kept_ = reached;
    // A copy of its own, which forget() can overwrite whatever becomes of the caller's.
    kept_.password = QString(reached.password.constData(), reached.password.size());
}

void SessionPassword::forget() {
    forms::wipePassword(kept_.password);
    kept_ = {};
}

}  // namespace pubs::launcher
