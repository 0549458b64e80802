/*
 * Joins a failure's provider messages with line feeds, none after the last, or falls back to the
 * error's own text.
 */
#include "contracts/ado/error_text.h"

#include <QStringList>

namespace pubs::ado {

QString errorLines(const Connection& connection, const sql::Error& error) {
    if (error.origin() != sql::Error::Origin::Provider || connection.Errors().Count() == 0)
        return error.text();
    QStringList lines;
    for (const Error& e : connection.Errors())
        lines.append(e.Description());
    return lines.join(u'\n');
}

}  // namespace pubs::ado
