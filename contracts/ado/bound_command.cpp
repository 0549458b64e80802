/*
 * Builds a command from a text and its values and returns it ready to run, without running it.
 */
#include "contracts/ado/bound_command.h"

#include "platform/sql/currency.h"

namespace pubs::ado {

Command boundCommand(const Connection& connection, const QString& text, const QVariantList& values) {
    Command command;
    command.SetActiveConnection(connection);
    command.SetCommandText(text);
    for (const QVariant& value : values) {
        // The type follows what the variant holds: "CA" becomes adVarChar of size 2, 5 becomes
        // adInteger of size 0, as does a variant that holds nothing.
        const bool isText = value.metaType().id() == QMetaType::QString;
        const bool isAmount = value.metaType() == QMetaType::fromType<sql::Currency>();
        command.Parameters().Append(command.CreateParameter(
            {}, isText ? adVarChar : isAmount ? adCurrency : adInteger, adParamInput,
            isText ? long(value.toString().size()) : 0, value));
    }
    return command;
}

}  // namespace pubs::ado
