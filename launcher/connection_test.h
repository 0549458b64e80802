#pragma once

#include "contracts/settings.h"

#include <QString>

class QWidget;

namespace pubs::launcher {

// Opens the connection `login` describes as the programs would (a password the server wants is
// asked through the connect path's login prompt), counts the authors and closes it again.
// Returns a sentence for people saying what was reached; throws sql::Error whose first message
// says in plain words what failed and what to do, followed by the provider's own.
//
// Each attempt runs on a thread of its own while `window` is disabled under a busy cursor, so
// the window keeps painting through a slow connect; the ODBC drivers give up after their login
// timeout.
QString testConnection(const sql::ConnectInfo& login, QWidget* window);

}  // namespace pubs::launcher
