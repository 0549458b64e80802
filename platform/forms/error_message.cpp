/*
 * Builds the text from the error's first entry alone, with its number before its description.
 */
#include "platform/forms/error_message.h"

#include "platform/sql/error.h"

namespace pubs::forms {

QString errorMessage(const sql::Error& error) {
    return QString::number(error.first().number) + QStringLiteral("\r\n") + error.first().description;
}

}  // namespace pubs::forms
