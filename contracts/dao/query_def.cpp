/*
 * Holds a temporary query's text, its parsed markers and the values given so far in one state,
 * shared by the copies of the QueryDef and by the Parameter objects it hands out. SetSQL parses
 * the text and empties the values; Parameter::SetValue fills them by position; OpenRecordset and
 * Execute then lay them out in marker order and run the statement.
 */
#include "contracts/dao/query_def.h"

#include "contracts/dao/detail/state.h"

namespace pubs::dao {

namespace {

// The values of the statement's markers in order; fails when a parameter has none.
QList<QVariant> markerValues(const detail::QueryDefState& state) {
    QList<QVariant> values;
    int missing = 0;
    // An empty optional is a parameter never set. One set to the invalid QVariant counts as given
    // and stands for NULL.
    for (const auto& value : state.values)
        missing += value ? 0 : 1;
    if (missing > 0)
        detail::fail(detail::status::kTooFewParameters,
                     QStringLiteral("Too few parameters. Expected %1.").arg(missing), detail::kQueryDefSource);
    // The lookup finds each marker, since its name was entered among the parameters in some
    // spelling. For x = :p OR y = :P both markers take values[0].
    for (const QString& marker : state.markers.markers)
        values.append(*state.values[state.markers.parameterIndex(marker)]);
    return values;
}

}  // namespace

QString Parameter::Name() const {
    return state_->markers.parameters.value(index_);
}

QVariant Parameter::Value() const {
    return state_->values.value(index_).value_or(QVariant());
}

void Parameter::SetValue(const QVariant& value) {
    state_->openDatabase();
    state_->values[index_] = value;
}

QString QueryDef::Name() const {
    return {};
}

QString QueryDef::SQL() const {
    return state_->sql;
}

void QueryDef::SetSQL(const QString& text) {
    state_->openDatabase();
    state_->sql = text;
    state_->markers = detail::parameterMarkers(text);
    // Values are matched to parameters by position, so those of the old text cannot be carried
    // over.
    state_->values = QList<std::optional<QVariant>>(state_->markers.parameters.size());
}

Parameter QueryDef::Parameters(const QString& name) const {
    const int index = state_->markers.parameterIndex(name);
    if (index < 0)
        detail::fail(detail::status::kItemNotFound,
                     QStringLiteral("Item not found in this collection: the query has no parameter '%1'.").arg(name),
                     detail::kQueryDefSource);
    return Parameter(state_, index);
}

Parameter QueryDef::Parameters(int index) const {
    if (index < 0 || index >= ParameterCount())
        detail::fail(detail::status::kItemNotFound,
                     QStringLiteral("Item not found in this collection: the query has no parameter %1.").arg(index),
                     detail::kQueryDefSource);
    return Parameter(state_, index);
}

int QueryDef::ParameterCount() const {
    return int(state_->markers.parameters.size());
}

Recordset QueryDef::OpenRecordset(int type, int options) const {
    detail::DatabaseState& database = state_->openDatabase();
    if (type == 0)
        type = dbOpenDynaset;
    if (type == dbOpenTable)
        detail::fail(sql::status::kBadArgument,
                     QStringLiteral("A query definition opens no table-type recordset."), detail::kQueryDefSource);
    Recordset recordset;
    detail::openRecordset(*recordset.state(), state_->database, state_->markers.statement,
                          markerValues(*state_), type, options);
    // Registered after a successful opening, and as a weak pointer, so the list does not keep a
    // dropped recordset alive.
    database.recordsets.push_back(recordset.state());
    return recordset;
}

void QueryDef::Execute() const {
    detail::DatabaseState& database = state_->openDatabase();
    // Asked before the values are gathered, so a read-only database is reported ahead of a missing
    // parameter.
    database.requireUpdatable();
    detail::executeBound(database.openDriver(), state_->markers.statement, markerValues(*state_));
}

void QueryDef::Close() {
    state_->openDatabase();
    state_->closed = true;
}

}  // namespace pubs::dao
