/*
 * Turns one call into a three-statement batch and shows its two results as one statement. Values
 * bound to the markers wait in `markers_` until execute, which sorts them into inputs and outputs,
 * sends the batch through a new OdbcStatement, copies the row of scalars back into the markers and
 * then steps on to the cursor's rows. After that, fetch and the column methods forward to the
 * batch, while parameter values come from the markers, so outputs can be read before any row is.
 * takesCursor is a separate query that runs on its own statement.
 */
#include "platform/sql/odbc/postgres_cursor_call.h"

#include "platform/sql/error.h"
#include "platform/sql/odbc/odbc_statement.h"

#include <QStringList>

namespace pubs::sql {

namespace {

// Opened and closed within the batch, so one name serves every call on a connection.
const QString kRowsCursor = QStringLiteral("pubs_procedure_rows");

// A name part as the server reads it: as written when quoted, else with its ASCII letters
// folded to lower case (the server folds no others).
QString serverName(const NamePart& part) {
    QString text = part.text;
    if (!part.quoted) {
        for (QChar& c : text)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

// Folding has to come before quoting, because the server folds nothing inside quotes: an unquoted
// AuthorTitle goes out as "authortitle", and a quoted a"b as "a""b".
QString quotedPart(const NamePart& part) {
    QString text = serverName(part);
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

}  // namespace

QString PostgresCursorCall::functionName(const CallText& call) {
    QStringList parts;
    for (const NamePart& part : call.name)
        parts.append(quotedPart(part));
    return parts.join(u'.');
}

// An overloaded name counts more than one function and gives false, as does a name that matches
// none. `proargtypes` counts from 0, hence `pronargs - 1` for the last argument.
bool PostgresCursorCall::takesCursor(const SharedOdbcConnection& connection, const CallText& call,
                                     const QString& source) {
    // By name and schema, so that no name can make the question fail: a failed statement
    // would end the caller's transaction. A database part is the call's own business.
    OdbcStatement probe(connection,
                        QStringLiteral("SELECT count(*) = 1 AND bool_and(p.pronargs > 0 AND "
                                       "p.proargtypes[p.pronargs - 1] = 'refcursor'::regtype) "
                                       "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE p.proname = ? AND CASE WHEN ? = '' THEN "
                                       "pg_function_is_visible(p.oid) ELSE n.nspname = ? END"),
                        source);
    // The part just before the last: in a three-part name, index 1.
    const QString schema = call.name.size() > 1 ? serverName(call.name[call.name.size() - 2]) : QString();
    probe.bind(0, serverName(call.procedure()), ParamType::Text, ParamDirection::Input);
    probe.bind(1, schema, ParamType::Text, ParamDirection::Input);
    probe.bind(2, schema, ParamType::Text, ParamDirection::Input);
    probe.execute();
    // Copied out before the loop below, since the next fetch leaves this row.
    const bool cursor = probe.fetch() && probe.value(0).toBool();
    while (probe.fetch()) {
    }
    return cursor;
}

PostgresCursorCall::PostgresCursorCall(SharedOdbcConnection connection, const CallText& call,
                                       QString source)
    : connection_(std::move(connection)), call_(call), source_(std::move(source)),
      markers_(call.markerCount()) {}

// Defined here, where OdbcStatement is a complete type; the header only declares it, and
// `unique_ptr` cannot delete it there.
PostgresCursorCall::~PostgresCursorCall() = default;

// `index` counts from 0 but the message from 1: index 2 on a call with two markers reports
// parameter 3.
void PostgresCursorCall::bind(int index, const Value& value, ParamType type, ParamDirection direction) {
    if (index < 0 || index >= markers_.size())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("Parameter %1 is out of range.").arg(index + 1), source_);
    markers_[index] = {value, type, direction, true};
}

void PostgresCursorCall::execute() {
    // Dropped before the markers are checked, so if a check throws, fetch returns false rather
    // than rows of the previous run.
    batch_.reset();
    // The function's arguments are the inputs and then the cursor's name; its row of scalars
    // holds the return value and then the outputs, in marker order.
    QStringList arguments;
    // Both lists hold marker indexes. For "{? = call F(?, ?)}" with the last marker InputOutput,
    // `inputs` is {1, 2} and `outputs` is {0, 2}: the batch's parameter 0 is marker 1, and its
    // column 1 is marker 2.
    QList<int> inputs, outputs;
    for (int m = 0; m < markers_.size(); ++m) {
        Marker& marker = markers_[m];
        if (!marker.bound)
            throw Error::layer(status::kBadArgument,
                               QStringLiteral("Parameter %1 has no value.").arg(m + 1), source_);
        const bool isReturn = call_.hasReturnValue && m == 0;
        const bool input = !isReturn && (marker.direction == ParamDirection::Input ||
                                         marker.direction == ParamDirection::InputOutput);
        if (input) {
            inputs.append(m);
            arguments.append(QStringLiteral("?"));
        }
        if (isReturn || marker.direction != ParamDirection::Input) {
            outputs.append(m);
            // A pure output loses its old value now; an InputOutput marker keeps its own, which is
            // still to be sent.
            if (!input)
                marker.value = nullValue();
        }
    }
    arguments.append(u'\'' + kRowsCursor + u'\'');
    const QString name = functionName(call_);
    batch_ = std::make_unique<OdbcStatement>(
        connection_,
        QStringLiteral("SELECT * FROM %1(%2); FETCH ALL FROM %3; CLOSE %3")
            .arg(name, arguments.join(QStringLiteral(", ")), kRowsCursor),
        source_);
    for (int i = 0; i < inputs.size(); ++i) {
        const Marker& marker = markers_[inputs[i]];
        batch_->bind(i, marker.value, marker.type, ParamDirection::Input);
    }
    batch_->execute();
    // An empty first result ends in this error too, even when the column count matches.
    if (batch_->columnCount() != outputs.size() || !batch_->fetch())
        throw Error::layer(status::kErrorsInCommand,
                           QStringLiteral("The function %1 returns %2 scalar results, but the call "
                                          "has %3 return and output parameters.")
                               .arg(name)
                               .arg(batch_->columnCount())
                               .arg(outputs.size()),
                           source_);
    // Must run before nextResult, which leaves the row of scalars behind.
    for (int i = 0; i < outputs.size(); ++i) {
        Marker& marker = markers_[outputs[i]];
        marker.value = valueAs(batch_->value(i), marker.type);
    }
    if (!batch_->nextResult())
        throw Error::layer(status::kErrorsInCommand,
                           QStringLiteral("The function %1 opened no rows on its cursor.").arg(name),
                           source_);
}

bool PostgresCursorCall::fetch() {
    return batch_ && batch_->fetch();
}

int PostgresCursorCall::columnCount() const {
    return batch_ ? batch_->columnCount() : 0;
}

QString PostgresCursorCall::columnName(int column) const {
    return batch_ ? batch_->columnName(column) : QString();
}

Value PostgresCursorCall::value(int column) const {
    return batch_ ? batch_->value(column) : nullValue();
}

Value PostgresCursorCall::parameterValue(int index) const {
    return index >= 0 && index < markers_.size() ? markers_[index].value : nullValue();
}

}  // namespace pubs::sql
