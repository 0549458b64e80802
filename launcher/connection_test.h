#pragma once

#include "contracts/settings.h"

#include <QString>

class QWidget;

namespace pubs::launcher {

class SessionPassword;

// Opens the connection `login` describes as the programs would (a password the server wants is
// asked through the connect path's login prompt), counts the authors and closes it again.
// Returns a sentence for people saying what was reached; throws sql::Error whose first message
// says in plain words what failed and what to do, followed by the provider's own.
//
// A login without a password of its own (PUBS_PASSWORD, the keyring) takes the one `session`
// keeps for it; the password of a login that worked is kept there, and one the server refused
// is dropped, so the user is asked once in the launcher's session, not at every test.
//
// Each attempt runs on a thread of its own while `window` is disabled under a busy cursor, so
// the window keeps painting through a slow connect; the ODBC drivers give up after their login
// timeout.
QString testConnection(sql::ConnectInfo login, QWidget* window, SessionPassword& session);

}  // namespace pubs::launcher
