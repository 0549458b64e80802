#pragma once

#include <QString>

namespace pubs::sql {

// Where a server is: host[:port] (or [IPv6 address][:port]); for PostgreSQL also the folder of
// a Unix socket.

// A location's parts as the providers read them; an empty port means the driver's default.
struct ServerAddress {
    QString host;
    QString port;
};
// Splits a non-empty location; throws Error (from `source`) for one that is not host[:port]
// with a port from 1 to 65535.
ServerAddress parseServerLocation(const QString& location, const QString& source);
// The location of `host` and `port` (empty: the default), an IPv6 address in brackets.
// The reverse of parseServerLocation().
QString serverLocation(const QString& host, const QString& port);

}  // namespace pubs::sql
