#include "platform/sql/private_memory.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace pubs::sql {

void keepMemoryPrivate() {
    // Neither call can fail: lowering a limit and giving up dumpability are always allowed.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace pubs::sql
