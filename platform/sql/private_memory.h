#pragma once

namespace pubs::sql {

// For a process that holds passwords, as every program of the suite and pubs-admin may (the
// environment's PUBS_PASSWORD, a login dialog's, a connection's copies): no core dump is
// written of it, and no other process of the user may read its memory (a debugger,
// /proc/PID/mem, the password file a PostgreSQL connect hands libpq). Every program calls it
// first thing, through forms::prepareProgram(); pubs-admin, which has no windows, itself.
void keepMemoryPrivate();

}  // namespace pubs::sql
