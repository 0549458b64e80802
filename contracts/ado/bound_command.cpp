#include "contracts/ado/bound_command.h"

namespace pubs::ado {

Command boundCommand(const Connection& connection, const QString& text, const QVariantList& values) {
    Command command;
    command.SetActiveConnection(connection);
    command.SetCommandText(text);
    for (const QVariant& value : values) {
        const bool isText = value.metaType().id() == QMetaType::QString;
        command.Parameters().Append(command.CreateParameter(
            {}, isText ? adVarChar : adInteger, adParamInput,
            isText ? long(value.toString().size()) : 0, value));
    }
    return command;
}

}  // namespace pubs::ado
