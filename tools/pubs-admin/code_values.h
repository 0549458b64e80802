#pragma once

#include <QString>

namespace pubs::admin {

enum class Existing { Refuse, Replace };

// Writes the sample desktop database of the code-value combo and its demo at `path`: the code
// table Code10 with the values of four code types, and the table Subject with a dozen
// suspects. The file is built beside `path` and moved into place only when complete, so no
// program ever opens half of it; an existing file is refused, or replaced in one step.
// Returns what was written, for the user. Throws sql::Error.
QString createCodeValues(const QString& path, Existing existing);

}  // namespace pubs::admin
