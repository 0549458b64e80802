/*
 * Runs a stored procedure kept as catalogue rows by executing its statements one after another.
 * Construction reads the parameters, compiles the steps and ties the call's markers to parameters,
 * so a mismatch shows before anything runs. Binding only records values on the markers; execution
 * copies them into the parameters, and the steps then read and write those shared values. A step
 * that yields the result set suspends the run, and the fetch that finds no more rows resumes it.
 * Outputs set by later steps are therefore final only once that fetch has returned false.
 */
#include "platform/sql/sqlite/sqlite_procedure.h"

#include "platform/sql/sqlite/sqlite_error.h"

#include <sqlite3.h>

namespace pubs::sql {

namespace {

// The engine's own refusals, as a server words them; they are the provider's messages of the
// failure, so they reach a connection's error collection.
[[noreturn]] void refuse(const QString& message) {
    throw Error({{status::kErrorsInCommand, message, kSqliteSource, {}, 0}}, Error::Origin::Provider);
}

std::unique_ptr<SqliteStatement> catalogueQuery(sqlite3* db, const std::shared_ptr<IdleSqliteStatements>& idle,
                                                const char* sql, const QString& name) {
    // The query comes back already executed, so the caller starts with fetch(); `name` fills the
    // single marker that the SQL must have.
    auto query = std::make_unique<SqliteStatement>(db, QString::fromLatin1(sql), idle);
    query->bind(0, name, ParamType::Text, ParamDirection::Input);
    query->execute();
    return query;
}

bool hasCatalogue(sqlite3* db, const std::shared_ptr<IdleSqliteStatements>& idle) {
    // The count is 3 only when all the tables exist, since table names are unique in a schema. The
    // comparison is case-sensitive, so the tables must be spelled exactly like this.
    SqliteStatement query(db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                             "AND name IN ('Procedures', 'ProcedureParameters', "
                                             "'ProcedureStatements')"), idle);
    query.execute();
    return query.fetch() && query.value(0).toInt() == 3;
}

}  // namespace

SqliteProcedure::SqliteProcedure(sqlite3* db, const CallText& call, std::shared_ptr<IdleSqliteStatements> idle)
    : db_(db), idle_(std::move(idle)) {
    load(call);
}

void SqliteProcedure::load(const CallText& call) {
    // A name may carry the schema every procedure here belongs to: dbo.spStates.
    const bool qualified = call.name.size() > 1;
    // One part, or two with dbo in any case, is accepted. For a three-part name a.b.c the message
    // quotes a.b, the part that cannot be resolved.
    if (call.name.size() > 2 ||
        (qualified && call.name.front().text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0))
        refuse(QStringLiteral("Could not find stored procedure '%1': the embedded database has "
                              "no database or schema of that name.")
                   .arg(call.name.size() > 2 ? call.name[0].text + u'.' + call.name[1].text
                                             : call.name.front().text));
    name_ = call.procedure().text;
    // Asked first, because without the tables the lookup below would fail to compile and report
    // the engine's error instead of this one.
    if (!hasCatalogue(db_, idle_))
        refuse(QStringLiteral("Could not find stored procedure '%1': the database has no "
                              "procedure catalogue.").arg(name_));
    auto known = catalogueQuery(db_, idle_, "SELECT ProcedureName FROM Procedures WHERE ProcedureName = ?", name_);
    if (!known->fetch())
        refuse(QStringLiteral("Could not find stored procedure '%1'.").arg(name_));
    // The catalogue's spelling replaces the caller's for the lookups and messages that follow.
    // Parameters must be loaded before the steps and the call, since both are resolved against
    // them.
    name_ = known->value(0).toString();
    loadParameters();
    loadSteps();
    matchCall(call);
}

void SqliteProcedure::loadParameters() {
    auto query = catalogueQuery(db_, idle_,
        "SELECT Position, ParameterName, DataType, Direction FROM ProcedureParameters "
        "WHERE ProcedureName = ? ORDER BY Position", name_);
    while (query->fetch()) {
        Parameter parameter;
        parameter.name = query->value(1).toString();
        const QString type = query->value(2).toString();
        // Any type name other than these two is treated as text; likewise, an unknown direction
        // below becomes an input.
        parameter.type = type == QLatin1String("integer") ? ParamType::Integer
                         : type == QLatin1String("bit")   ? ParamType::Boolean
                                                          : ParamType::Text;
        const QString direction = query->value(3).toString();
        parameter.direction = direction == QLatin1String("return")   ? Direction::Return
                              : direction == QLatin1String("output") ? Direction::Output
                                                                     : Direction::Input;
        // Position 0 is the return value (the table's checks see to that); the others count
        // from 1 without a gap.
        const qint64 position = query->value(0).toLongLong();
        // The check runs before the append, so the size is that of the parameters already read.
        // Without a return value the first must be 0 + 1 = 1; with one, the list already holds it
        // and the first must be 1 + 0 = 1. Positions 1, 3 fail at the 3, where 2 is expected.
        if (position != 0 && position != parameters_.size() + (hasReturn() ? 0 : 1))
            refuse(QStringLiteral("The parameters of stored procedure '%1' are not numbered 1, 2, "
                                  "... in the catalogue.").arg(name_));
        parameters_.append(parameter);
    }
}

void SqliteProcedure::loadSteps() {
    auto query = catalogueQuery(db_, idle_,
        "SELECT Step, Kind, StatementText FROM ProcedureStatements "
        "WHERE ProcedureName = ? ORDER BY Step", name_);
    while (query->fetch()) {
        const QString where = QStringLiteral("Step %1 of stored procedure '%2'")
                                  .arg(query->value(0).toLongLong()).arg(name_);
        Step step;
        const QString kind = query->value(1).toString();
        step.kind = kind == QLatin1String("rows") ? Kind::Rows
                    : kind == QLatin1String("set") ? Kind::Set
                                                   : Kind::Run;
        // Compiling each step now makes a broken one fail at prepare, and rewording the error
        // tells which step it was.
        try {
            step.statement = std::make_unique<SqliteStatement>(db_, query->value(2).toString(), idle_);
        } catch (const Error& error) {
            refuse(QStringLiteral("%1 does not compile: %2").arg(where, error.first().description));
        }
        // SQLite gives a name used twice in a statement one index, so this visits distinct names.
        // The sources are appended in index order, which lets runFrom() bind them by position.
        for (int m = 0; m < step.statement->parameterCount(); ++m) {
            const QString marker = step.statement->parameterName(m);
            if (!marker.startsWith(u'@'))
                refuse(QStringLiteral("%1 has a marker that names no parameter; write @name.").arg(where));
            const std::optional<int> source = markerSource(marker.mid(1));
            if (!source)
                refuse(QStringLiteral("%1 uses %2, which is not one of its parameters.").arg(where, marker));
            step.sources.append(*source);
        }
        if (step.kind == Kind::Rows) {
            if (rowsStep_ >= 0)
                refuse(QStringLiteral("%1 is a second result set; a procedure here has one.").arg(where));
            // Taken before the step is appended, so the size is the index this step is about to
            // get.
            rowsStep_ = int(steps_.size());
        }
        steps_.push_back(std::move(step));
    }
}

// ROWCOUNT is tested first, so a parameter of that name could not be reached from a step. An empty
// result means an unknown name; kRowCount is a valid answer.
std::optional<int> SqliteProcedure::markerSource(const QString& name) const {
    if (name.compare(QLatin1String("ROWCOUNT"), Qt::CaseInsensitive) == 0)
        return kRowCount;
    for (int p = 0; p < parameters_.size(); ++p)
        if (parameters_[p].name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

// The call's markers stand for the parameters in order, the return value's first.
void SqliteProcedure::matchCall(const CallText& call) {
    const bool hasReturn = this->hasReturn();
    if (call.hasReturnValue && !hasReturn)
        refuse(QStringLiteral("Stored procedure '%1' has no return value.").arg(name_));
    const int declared = int(parameters_.size()) - (hasReturn ? 1 : 0);
    if (call.arguments > declared)
        refuse(QStringLiteral("Procedure or function '%1' has too many arguments specified.").arg(name_));
    // Arguments are positional, so the first missing one sits right after those given. With a
    // return value and parameters a and b, one argument gives index 1 + 1 = 2, which is b.
    if (call.arguments < declared)
        refuse(QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                   .arg(name_, parameters_[call.arguments + (hasReturn ? 1 : 0)].name));
    if (call.hasReturnValue)
        markers_.append(Marker{0});
    // Skips the return value even when the call does not ask for it: the first argument then still
    // maps to parameter 1, not 0.
    for (int a = 0; a < call.arguments; ++a)
        markers_.append(Marker{a + (hasReturn ? 1 : 0)});
}

// Nothing reaches the engine here. The caller's type is ignored, because runFrom() binds with the
// type the catalogue declares.
void SqliteProcedure::bind(int index, const Value& value, ParamType, ParamDirection direction) {
    if (index < 0 || index >= markers_.size())
        throw Error::layer(status::kBadArgument,
                           QStringLiteral("Parameter %1 is out of range.").arg(index + 1), kSqliteSource);
    Marker& marker = markers_[index];
    marker.bound = true;
    marker.value = value;
    marker.direction = direction;
}

// Runs before execute() changes any state, so a rejected call leaves the earlier values alone.
// Every direction except Input counts as asking for output.
void SqliteProcedure::checkDirections() const {
    for (int m = 0; m < markers_.size(); ++m) {
        const Marker& marker = markers_[m];
        if (!marker.bound)
            throw Error::layer(status::kBadArgument,
                               QStringLiteral("Parameter %1 has no value.").arg(m + 1), kSqliteSource);
        const Parameter& parameter = parameters_[marker.parameter];
        const bool asksOutput = marker.direction != ParamDirection::Input;
        if (asksOutput && parameter.direction == Direction::Input)
            refuse(QStringLiteral("The formal parameter \"@%1\" was not declared as an OUTPUT "
                                  "parameter, but the actual parameter passed in requested output.")
                       .arg(parameter.name));
    }
}

void SqliteProcedure::execute() {
    checkDirections();
    // Inputs take their values; an output starts as what was passed into it (NULL when it
    // only receives), the return value as NULL.
    for (Parameter& parameter : parameters_)
        parameter.value = nullValue();
    // A marker bound as Output with the value 5 still starts as NULL; only a direction that also
    // passes a value in keeps the 5.
    for (const Marker& marker : markers_) {
        Parameter& parameter = parameters_[marker.parameter];
        if (parameter.direction != Direction::Return && marker.direction != ParamDirection::Output)
            parameter.value = marker.value;
    }
    reading_ = false;
    rowsRead_ = rowCount_ = rowsAffected_ = 0;
    runFrom(0);
}

void SqliteProcedure::runFrom(std::size_t first) {
    for (std::size_t s = first; s < steps_.size(); ++s) {
        Step& step = steps_[s];
        SqliteStatement& statement = *step.statement;
        // Binding happens just before each step runs, so a step sees the outputs and the row count
        // left by the one before it.
        for (int m = 0; m < step.sources.size(); ++m) {
            const int source = step.sources[m];
            if (source == kRowCount)
                statement.bind(m, rowCount_, ParamType::Integer, ParamDirection::Input);
            else
                statement.bind(m, parameters_[source].value, parameters_[source].type, ParamDirection::Input);
        }
        statement.execute();
        switch (step.kind) {
        // Leaves the loop with the statement ready for reading; fetch() continues from the next
        // step.
        case Kind::Rows:
            reading_ = true;
            rowsRead_ = 0;
            return;
        case Kind::Set:
            // Only the first row counts, so @ROWCOUNT becomes 0 or 1. With no row the parameters
            // keep their present values.
            rowCount_ = statement.fetch() ? 1 : 0;
            if (rowCount_ > 0)
                assignFromRow(statement);
            break;
        case Kind::Run:
            // An update of 3 rows followed by a delete of 2 gives the next step @ROWCOUNT 2, while
            // the call's total is 5.
            rowCount_ = statement.rowsAffected();
            rowsAffected_ += rowCount_;
            break;
        }
    }
}

// Columns are matched to parameters by name, so a step must alias its columns to outputs or the
// return value; their order does not matter. A column with no match is found only when the step
// runs, after earlier steps have taken effect.
void SqliteProcedure::assignFromRow(const SqliteStatement& statement) {
    for (int c = 0; c < statement.columnCount(); ++c) {
        const QString column = statement.columnName(c);
        Parameter* target = nullptr;
        for (Parameter& parameter : parameters_)
            if (parameter.direction != Direction::Input &&
                parameter.name.compare(column, Qt::CaseInsensitive) == 0)
                target = &parameter;
        if (!target)
            refuse(QStringLiteral("Stored procedure '%1' sets '%2', which is not one of its output "
                                  "parameters.").arg(name_, column));
        target->value = valueAs(statement.value(c), target->type);
    }
}

bool SqliteProcedure::fetch() {
    if (!reading_)
        return false;
    if (steps_[rowsStep_].statement->fetch()) {
        ++rowsRead_;
        return true;
    }
    // Cleared before the remaining steps run, so a further fetch() returns false instead of
    // running them again, even if one of them throws. After 4 rows the next step sees @ROWCOUNT 4.
    // A caller that stops fetching early leaves those steps unrun.
    reading_ = false;
    rowCount_ = rowsRead_;
    runFrom(std::size_t(rowsStep_) + 1);
    return false;
}

// Looking at the first entry is enough, because parameters are loaded by position and the return
// value has position 0.
bool SqliteProcedure::hasReturn() const {
    return !parameters_.isEmpty() && parameters_[0].direction == Direction::Return;
}

// Available from construction on, so columns can be described before execute(); null when the
// procedure has no result set.
const SqliteStatement* SqliteProcedure::rows() const {
    return rowsStep_ >= 0 ? steps_[rowsStep_].statement.get() : nullptr;
}

int SqliteProcedure::columnCount() const {
    return rows() ? rows()->columnCount() : 0;
}

QString SqliteProcedure::columnName(int column) const {
    return rows() ? rows()->columnName(column) : QString();
}

Value SqliteProcedure::value(int column) const {
    // `reading_` is set only by a rows step, so rows() cannot be null when it is true.
    return reading_ ? rows()->value(column) : nullValue();
}

bool SqliteProcedure::textBytes(std::span<const int> columns, std::string_view* bytes) const {
    return reading_ && rows()->textBytes(columns, bytes);
}

Value SqliteProcedure::parameterValue(int index) const {
    // The index counts the call's markers, not the parameters: if the return value is not asked
    // for, index 0 reads parameter 1.
    return index >= 0 && index < markers_.size() ? parameters_[markers_[index].parameter].value
                                                 : nullValue();
}

}  // namespace pubs::sql
