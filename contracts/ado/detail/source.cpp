/*
 * Turns a source into statement text, and a command into a prepared statement or a cursor.
 * commandSource gathers the text and the parameter values in marker order; openCursor then picks a
 * keyset cursor for the writing locks, or prepares and executes the statement and reads its rows.
 * attachCursor ties a finished cursor to a recordset and its connection. readOutputParameters
 * copies values back into the command's parameters and relies on the same marker order.
 */
#include "contracts/ado/detail/source.h"

#include "contracts/ado/command.h"
#include "contracts/ado/constants.h"
#include "contracts/ado/detail/recordset_state.h"
#include "contracts/ado/recordset.h"
#include "platform/sql/cursor/client_cursor.h"
#include "platform/sql/cursor/forward_only_cursor.h"
#include "platform/sql/error.h"

#include <algorithm>

namespace pubs::ado::detail {

namespace {

// An ASCII letter or underscore, then ASCII letters, digits and underscores.
bool isIdentifier(QStringView text) {
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (text.isEmpty() || !letter(text.front().unicode()))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [&](QChar c) { return letter(c.unicode()) || (c >= u'0' && c <= u'9'); });
}

// Table and procedure names are program constants; they must still be plain names (a name, or
// a schema's name and a name), so a name can never carry a statement of its own into the text.
// Checked by hand: a regular expression costs a start its compilation.
bool isPlainName(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return isIdentifier(text);
    // Splitting at the first dot is enough: in a.b.c the second part is b.c, whose dot is refused.
    // In .titles the empty first part is refused.
    return isIdentifier(QStringView(text).left(dot)) && isIdentifier(QStringView(text).mid(dot + 1));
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
    // The trimmed text serves for names; statement text goes on exactly as given.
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
        // With no kind given, titles becomes SELECT * FROM titles, while select title from titles
        // contains blanks, so it is no plain name and passes unchanged.
        return isPlainName(text) ? QStringLiteral("SELECT * FROM ") + text : source;
    }
}

// Both sides hold weak pointers, so a recordset does not keep its connection alive, nor the
// connection its recordsets. A recordset opened again is listed again; a second close in the same
// pass finds nothing left to do.
void attachCursor(Recordset& recordset, const Connection& connection,
                  std::unique_ptr<sql::Cursor> cursor) {
    RecordsetState& state = *recordset.state();
    state.connection = connection.state();
    state.cursor = std::move(cursor);
    connection.state()->recordsets.push_back(recordset.state());
}

CommandSource commandSource(sql::Driver& driver, const Command& command, long options) {
    const ParameterList& parameters = command.Parameters();
    // A return value is recognised in first place alone, and the parameter count passed on
    // includes it.
    const bool hasReturnValue =
        parameters.Count() > 0 && parameters.Item(0).Direction() == adParamReturnValue;
    CommandSource source;
    source.text =
        sourceStatement(driver, command.CommandText(), options, parameters.Count(), hasReturnValue);
    for (const Parameter& parameter : parameters) {
        source.parameters.append({parameter.bindValue(), parameter.bindType()});
        source.directions.append(parameter.bindDirection());
    }
    return source;
}

std::unique_ptr<sql::Statement> prepareCommand(sql::Driver& driver, const CommandSource& source) {
    auto statement = driver.prepare(source.text);
    // Checked before binding, so a mismatch is reported with both counts and nothing is executed.
    if (statement->parameterCount() != source.parameters.size())
        throw sql::Error::layer(sql::status::kBadArgument,
                                QStringLiteral("The command has %1 parameter markers but %2 "
                                               "parameters were appended.")
                                    .arg(statement->parameterCount())
                                    .arg(source.parameters.size()),
                                QStringLiteral("ADODB.Command"));
    for (int i = 0; i < source.parameters.size(); ++i)
        statement->bind(i, source.parameters[i].value, source.parameters[i].type,
                        source.directions[i]);
    return statement;
}

std::unique_ptr<sql::Cursor> openCursor(sql::Driver& driver, const CommandSource& source,
                                        CursorLocationEnum location, CursorTypeEnum cursorType,
                                        LockTypeEnum lockType) {
    using Concurrency = sql::KeysetCursor::Concurrency;
    // For the writing locks the lock alone decides; location and cursor type are not looked at.
    switch (lockType) {
    case adLockOptimistic:
        return std::make_unique<sql::KeysetCursor>(driver, source.text, source.parameters,
                                                   Concurrency::Optimistic);
    case adLockPessimistic:
        return std::make_unique<sql::KeysetCursor>(driver, source.text, source.parameters,
                                                   Concurrency::Pessimistic);
    case adLockBatchOptimistic:
        return std::make_unique<sql::KeysetCursor>(driver, source.text, source.parameters,
                                                   Concurrency::BatchOptimistic);
    default:
        break;
    }
    auto statement = prepareCommand(driver, source);
    statement->execute();
    // An unspecified cursor type (-1) differs from adOpenForwardOnly (0), so it gets the client
    // cursor even with adUseServer. The statement is destroyed on return, so that cursor must have
    // its rows by then; the forward-only cursor takes the statement over instead.
    if (location == adUseClient || cursorType != adOpenForwardOnly)
        return std::make_unique<sql::ClientCursor>(*statement);
    return std::make_unique<sql::ForwardOnlyCursor>(std::move(statement));
}

void readOutputParameters(sql::Statement& statement, const ParameterList& parameters) {
    while (statement.fetch()) {
    }
    int index = 0;
    for (Parameter parameter : parameters) {
        if (parameter.Direction() != adParamInput)
            parameter.SetValue(statement.parameterValue(index));
        // The index moves past input parameters too, since it is the marker position: with one
        // input followed by one output, the output is read at 1.
        ++index;
    }
}

}  // namespace pubs::ado::detail
