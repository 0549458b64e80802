#pragma once

#include <QString>

#include <optional>

namespace pubs::settings {

// What makes the settings file at `path` unusable, as a message naming the file and the line;
// nullopt when the suite can read it, or when there is none (the defaults apply). It must be a
// regular file of at most a megabyte (a link to one serves), checked before QSettings opens it:
// QSettings reads whatever the path leads to, a named pipe or /dev/zero too. It must be UTF-8
// text with a section [server] that holds only the keys the suite knows. QSettings takes
// anything and reads what it cannot understand as "no value", which would silently mean the
// embedded database; a misspelt key or section is refused here instead.
std::optional<QString> settingsFileProblem(const QString& path);

}  // namespace pubs::settings
