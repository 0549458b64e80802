#include "contracts/ado/detail/source.h"

#include "contracts/ado/command.h"
#include "contracts/ado/constants.h"
#include "contracts/ado/detail/recordset_state.h"
#include "contracts/ado/recordset.h"
#include "platform/sql/error.h"

#include <QRegularExpression>

namespace pubs::ado::detail {

namespace {

// Table and procedure names are program constants; they must still be plain names, so a name
// can never carry a statement of its own into the text.
bool isPlainName(const QString& text) {
    static const QRegularExpression kName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return kName.match(text).hasMatch();
}

void requirePlainName(const QString& text) {
    if (!isPlainName(text))
        throw sql::Error::layer(sql::status::kBadArgument,
                                QStringLiteral("'%1' is not a table or procedure name.").arg(text),
                                kRecordsetSource);
}

}  // namespace

QString sourceStatement(sql::Driver& driver, const QString& source, long options, int parameters,
                        bool hasReturnValue) {
    const QString text = source.trimmed();
    switch (options) {
    case adCmdTable:
        requirePlainName(text);
        return QStringLiteral("SELECT * FROM ") + text;
    case adCmdStoredProc:
        requirePlainName(text);
        return driver.dialect().procedureCall(text, parameters, hasReturnValue);
    case adCmdText:
        return source;
    default:
        return isPlainName(text) ? QStringLiteral("SELECT * FROM ") + text : source;
    }
}

void attachCursor(Recordset& recordset, const Connection& connection,
                  std::unique_ptr<sql::Cursor> cursor) {
    RecordsetState& state = *recordset.state();
    state.connection = connection.state();
    state.cursor = std::move(cursor);
    connection.state()->recordsets.push_back(recordset.state());
}

std::unique_ptr<sql::Statement> prepareCommand(sql::Driver& driver, const Command& command,
                                               long options) {
    const ParameterList& parameters = command.Parameters();
    const bool hasReturnValue =
        parameters.Count() > 0 && parameters.Item(0).Direction() == adParamReturnValue;
    auto statement = driver.prepare(
        sourceStatement(driver, command.CommandText(), options, parameters.Count(), hasReturnValue));
    if (statement->parameterCount() != parameters.Count())
        throw sql::Error::layer(sql::status::kBadArgument,
                                QStringLiteral("The command has %1 parameter markers but %2 "
                                               "parameters were appended.")
                                    .arg(statement->parameterCount())
                                    .arg(parameters.Count()),
                                QStringLiteral("ADODB.Command"));
    int index = 0;
    for (const Parameter& parameter : parameters)
        statement->bind(index++, parameter.Value(), parameter.bindType(), parameter.bindDirection());
    return statement;
}

void readOutputParameters(const sql::Statement& statement, const ParameterList& parameters) {
    int index = 0;
    for (Parameter parameter : parameters) {
        if (parameter.Direction() != adParamInput)
            parameter.SetValue(statement.parameterValue(index));
        ++index;
    }
}

}  // namespace pubs::ado::detail
