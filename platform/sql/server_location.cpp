/*
 * Splits a server location into host and port, and joins the two again. Parsing first finds the
 * colon that starts the port, by the form of the text, then checks the port in one place for both
 * bracketed and plain hosts.
 */
#include "platform/sql/server_location.h"

#include "platform/sql/error.h"

namespace pubs::sql {

ServerAddress parseServerLocation(const QString& location, const QString& source) {
    const QString text = location.trimmed();
    const auto bad = [&] {
        return Error::layer(status::kBadConnectionText,
                            QStringLiteral("The server location '%1' is not host[:port] with a port "
                                           "from 1 to 65535.").arg(text),
                            source);
    };
    ServerAddress address{text, {}};
    qsizetype colon = -1;
    if (text.startsWith(u'/')) {
        return address;  // a socket folder
    } else if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        if (end < 0 || (end + 1 < text.size() && text[end + 1] != u':'))
            throw bad();
        address.host = text.mid(1, end - 1);
        // "[::1]:5432" has its bracket at 4, so the colon is at 5; "[::1]" leaves -1 and an empty
        // port.
        colon = end + 1 < text.size() ? end + 1 : -1;
    } else if (text.count(u':') == 1) {
        // Two or more colons without brackets, as in "::1", miss this branch and stay whole as the
        // host.
        colon = text.indexOf(u':');
        address.host = text.left(colon);
    }
    if (colon >= 0) {
        address.port = text.mid(colon + 1);
        bool ok = false;
        const int port = address.port.toInt(&ok);
        // A colon with nothing after it fails too, since an empty text is no number.
        if (!ok || port < 1 || port > 65535 || address.host.isEmpty())
            throw bad();
    }
    return address;
}

QString serverLocation(const QString& host, const QString& port) {
    const QString name = host.contains(u':') && !host.startsWith(u'/') ? u'[' + host + u']' : host;
    return port.isEmpty() ? name : name + u':' + port;
}

}  // namespace pubs::sql
