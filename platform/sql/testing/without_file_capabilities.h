#pragma once

#include <QProcess>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pubs::testing {

// Makes `child` run as a user whom file permissions bind: root writes anywhere, so for root the
// child runs without the capabilities that pass over them. It stays root, so it can still reach
// a build in a folder that only root may read (as a checkout in root's home folder is).
inline void withoutFileCapabilities(QProcess& child);

// The same, run in the child about to start, for a child process modifier of the caller's own.
inline void dropFileCapabilities() {
    if (::geteuid() != 0)
        return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            ::_exit(99);
}

inline void withoutFileCapabilities(QProcess& child) {
    if (::geteuid() == 0)
        child.setChildProcessModifier(dropFileCapabilities);
}

}  // namespace pubs::testing
