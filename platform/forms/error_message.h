#pragma once

#include <QString>

namespace pubs::sql {
class Error;
}

namespace pubs::forms {

// The error message of the windows that report a failure by its first message: the number in
// decimal, a line break (CR LF) and the description.
QString errorMessage(const sql::Error& error);

}  // namespace pubs::forms
