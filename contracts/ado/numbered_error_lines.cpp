/*
 * Writes a failure's messages as numbered lines, taken from the connection's collection or from
 * the error itself. One lambda formats both, so they look alike: number -5 with description "x"
 * gives "-5 - x" and CR LF, after the last line too.
 */
#include "contracts/ado/numbered_error_lines.h"

namespace pubs::ado {

QString numberedErrorLines(const Connection& connection, const sql::Error& error) {
    QString text;
    const auto appendLine = [&text](qint32 number, const QString& description) {
        text += QString::number(number) + QStringLiteral(" - ") + description +
                QStringLiteral("\r\n");
    };
    if (error.origin() == sql::Error::Origin::Provider && connection.Errors().Count() > 0) {
        for (const Error& e : connection.Errors())
            appendLine(e.Number(), e.Description());
    } else {
        for (const sql::ErrorRecord& record : error.records())
            appendLine(record.number, record.description);
    }
    return text;
}

}  // namespace pubs::ado
