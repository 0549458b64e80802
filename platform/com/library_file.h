#pragma once

#include <QString>

#include <optional>

namespace pubs::com {

// Why the file at `path` cannot be loaded as a component library here, or nullopt when it
// can be tried: it must be a regular file (a link to one serves; a named pipe would hold dlopen
// for ever) and a complete ELF shared object of the same class, byte order and machine as this
// runtime, whose program headers and segments lie within the file. dlopen maps the segments
// without that check, and touching a page past the end of a truncated file ends the process
// with SIGBUS.
std::optional<QString> libraryFileProblem(const QString& path);

}  // namespace pubs::com
