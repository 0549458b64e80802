/*
 * Builds the text shown for a failed database call, from the connection's error collection or from
 * the exception's own records.
 */
#include "procedure_clients/error_text.h"

#include <QStringList>

namespace pubs::procedure_clients {

QString errorText(const ado::Connection& connection, const sql::Error& error) {
    QStringList lines;
    const auto line = [&lines](qint32 number, const QString& description) {
        lines.append(QString::number(number) + QStringLiteral(" - ") + description);
    };
    // A provider error with an empty collection takes the other branch, so its own records still
    // give a text.
    if (error.origin() == sql::Error::Origin::Provider && connection.Errors().Count() > 0) {
        for (const ado::Error& e : connection.Errors())
            line(e.Number(), e.Description());
    } else {
        for (const sql::ErrorRecord& record : error.records())
            line(record.number, record.description);
    }
    return lines.join(u'\n');
}

}  // namespace pubs::procedure_clients
