/*
 * Holds a statement with its parameters and runs it on a connection, giving back rows and output
 * values. Command and Parameter are handles on shared state, so a copy sees what is set through
 * another. Execute prepares and runs the statement, then takes one of two paths. Without result
 * columns the output values are read at once; with them the statement moves into the recordset's
 * cursor, and the output parameters refuse to give a value until the recordset's onRowsDone
 * callback has read them.
 */
#include "contracts/ado/command.h"

#include "contracts/ado/detail/connection_state.h"
#include "contracts/ado/detail/parameter_value.h"
#include "contracts/ado/detail/recordset_state.h"
#include "contracts/ado/detail/source.h"
#include "contracts/ado/recordset.h"
#include "platform/sql/cursor/forward_only_cursor.h"

namespace pubs::ado {

namespace {
const QString kCommandSource = QStringLiteral("ADODB.Command");
}

Parameter::Parameter(const QString& name, DataTypeEnum type, ParameterDirectionEnum direction,
                     long size, const QVariant& value)
    : state_(std::make_shared<State>(State{name, type, direction, size, value})) {}

QString Parameter::Name() const { return state_->name; }
DataTypeEnum Parameter::Type() const { return state_->type; }
ParameterDirectionEnum Parameter::Direction() const { return state_->direction; }
long Parameter::Size() const { return state_->size; }
QVariant Parameter::Value() const {
    if (state_->awaited)
        throw sql::Error::layer(sql::status::kObjectOpen,
                                QStringLiteral("The value of parameter '%1' is not there yet: it "
                                               "comes once the recordset the command returned has "
                                               "been read to its end and closed.")
                                    .arg(state_->name),
                                QStringLiteral("ADODB.Parameter"));
    return state_->value;
}

void Parameter::SetValue(const QVariant& value) {
    state_->value = value;
    // Storing a value, whoever does it, makes Value() readable again through every copy of the
    // parameter.
    state_->awaited = false;
}

void Parameter::awaitValue() { state_->awaited = true; }

QVariant Parameter::bindValue() const {
    // An output or return parameter yields an empty variant, whatever was set on it, while an
    // input-output one goes on to the conversion. That reads state_->value directly, not through
    // Value(), so a parameter still waiting for its output can be bound again.
    if (state_->direction == adParamOutput || state_->direction == adParamReturnValue)
        return {};
    return detail::providerValue(state_->value, state_->type);
}

sql::ParamType Parameter::bindType() const {
    switch (state_->type) {
    case adSmallInt:
    case adInteger:
    case adBigInt:
        return sql::ParamType::Integer;
    case adBoolean:
        return sql::ParamType::Boolean;
    case adDouble:
        return sql::ParamType::Double;
    case adCurrency:
    case adNumeric:
        return sql::ParamType::Decimal;
    case adVarChar:
    case adVarWChar:
        return sql::ParamType::Text;
    // Types without a case end here, among them adEmpty, the default type of CreateParameter.
    default:
        return sql::ParamType::Unknown;
    }
}

sql::ParamDirection Parameter::bindDirection() const {
    switch (state_->direction) {
    case adParamOutput:
        return sql::ParamDirection::Output;
    case adParamInputOutput:
        return sql::ParamDirection::InputOutput;
    case adParamReturnValue:
        return sql::ParamDirection::ReturnValue;
    default:
        return sql::ParamDirection::Input;
    }
}

Parameter ParameterList::Item(int index) const {
    // Valid indexes run from 0 to Count() - 1: with two parameters, both -1 and 2 throw.
    if (index < 0 || index >= parameters_.size())
        throw sql::Error::layer(sql::status::kItemNotFound,
                                QStringLiteral("Item cannot be found in the collection corresponding "
                                               "to the requested name or ordinal."),
                                kCommandSource);
    return parameters_[index];
}

Parameter ParameterList::Item(const QString& name) const {
    // The first match wins, so of two parameters with the same name the later one is not found
    // this way.
    for (const auto& parameter : parameters_)
        if (parameter.Name().compare(name, Qt::CaseInsensitive) == 0)
            return parameter;
    // -1 is out of range for every list, so this call always throws, with the same error as a bad
    // index.
    return Item(-1);
}

Command::Command() : state_(std::make_shared<State>()) {}

void Command::SetActiveConnection(const Connection& connection) {
    state_->connection = connection;
    state_->hasConnection = true;
}

Connection Command::ActiveConnection() const { return state_->connection; }
void Command::SetCommandText(const QString& text) { state_->text = text; }
QString Command::CommandText() const { return state_->text; }
void Command::SetCommandType(CommandTypeEnum type) { state_->type = type; }
CommandTypeEnum Command::CommandType() const { return state_->type; }
ParameterList& Command::Parameters() { return state_->parameters; }
const ParameterList& Command::Parameters() const { return state_->parameters; }

Parameter Command::CreateParameter(const QString& name, DataTypeEnum type,
                                   ParameterDirectionEnum direction, long size,
                                   const QVariant& value) const {
    // The new parameter is not yet part of the command; it takes effect only once passed to
    // Parameters().Append.
    return Parameter(name, type, direction, size, value);
}

Recordset Command::Execute(long* recordsAffected, long options) {
    // The flag tells only that a connection was set; whether that connection is open is checked by
    // openDriver below.
    if (!state_->hasConnection)
        throw sql::Error::layer(sql::status::kObjectClosed,
                                QStringLiteral("The connection cannot be used to perform this "
                                               "operation. It is either closed or invalid in this "
                                               "context."),
                                kCommandSource);
    // The command's own type counts only when the call names none. An explicit option wins for
    // this run and leaves state_->type as it was.
    if (options == adCmdUnspecified)
        options = state_->type;
    Recordset result;
    detail::ConnectionState& connection = *state_->connection.state();
    connection.run([&] {
        sql::Driver& driver = connection.openDriver();
        auto statement = detail::prepareCommand(driver, detail::commandSource(driver, *this, options));
        statement->execute();
        if (recordsAffected)
            *recordsAffected = long(statement->rowsAffected());
        if (statement->columnCount() > 0) {
            // Moving the unique_ptr changes the owner, not the address, so this pointer stays good
            // for as long as the cursor keeps the statement.
            auto* raw = statement.get();
            detail::attachCursor(result, state_->connection,
                                 std::make_unique<sql::ForwardOnlyCursor>(std::move(statement)));
            // The copied list fixes which parameters this run fills: a later Append does not reach
            // it, yet its elements still share state with the caller's parameters.
            const ParameterList parameters = state_->parameters;
            // Taken by value because awaitValue is not const and the list is; the copy still marks
            // the shared state.
            for (Parameter parameter : parameters)
                if (parameter.Direction() != adParamInput)
                    parameter.awaitValue();
            result.state()->onRowsDone = [raw, parameters] {
                detail::readOutputParameters(*raw, parameters);
            };
        } else {
            // There are no rows to wait for, and the statement is freed when this block ends, so
            // the outputs are read now.
            detail::readOutputParameters(*statement, state_->parameters);
        }
    });
    return result;
}

}  // namespace pubs::ado
