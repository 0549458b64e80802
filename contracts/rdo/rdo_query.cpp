/*
 * Runs parameterised statements on a connection that the query refers to only weakly. Execute
 * binds each parameter by position, runs the statement, drains its rows and writes the results
 * back into the parameters. Parameter objects are handles to shared state, which is how a caller's
 * copy sees the new value. A vanished or closed connection gives the object-closed error.
 */
#include "contracts/rdo/rdo_query.h"

#include "contracts/rdo/detail/connection_state.h"
#include "contracts/rdo/detail/run.h"

namespace pubs::rdo {

namespace {

const QString kQuerySource = QStringLiteral("rdoQuery");

sql::ParamDirection bindDirection(ParameterDirectionConstants direction) {
    switch (direction) {
    case rdParamInputOutput:
        return sql::ParamDirection::InputOutput;
    case rdParamOutput:
        return sql::ParamDirection::Output;
    case rdParamReturnValue:
        return sql::ParamDirection::ReturnValue;
    case rdParamInput:
        break;
    }
    return sql::ParamDirection::Input;
}

}  // namespace

rdoParameter::rdoParameter() : state_(std::make_shared<State>()) {}

ParameterDirectionConstants rdoParameter::Direction() const {
    return state_->direction;
}

void rdoParameter::SetDirection(ParameterDirectionConstants direction) {
    state_->direction = direction;
}

QVariant rdoParameter::Value() const {
    return state_->value;
}

void rdoParameter::SetValue(const QVariant& value) {
    state_->value = value;
}

rdoQuery::rdoQuery(std::weak_ptr<detail::ConnectionState> connection, QString text, int parameters)
    : connection_(std::move(connection)), text_(std::move(text)) {
    // Each parameter is built separately because copies share one state. Filling the list with
    // copies of a single object would give every marker the same value and direction.
    for (int i = 0; i < parameters; ++i)
        parameters_.append(rdoParameter());
}

rdoParameter rdoQuery::rdoParameters(int index) const {
    return detail::run([&] {
        if (index < 0 || index >= parameters_.size())
            detail::fail(sql::status::kItemNotFound,
                         QStringLiteral("The query has no parameter %1; it has %2.")
                             .arg(index)
                             .arg(parameters_.size()),
                         kQuerySource);
        return parameters_[index];
    });
}

void rdoQuery::Execute(int) {
    detail::run(connection_, [&] {
        const auto connection = connection_.lock();
        if (!connection)
            detail::throwObjectClosed(kQuerySource);
        auto statement = connection->openDriver().prepare(text_);
        for (int i = 0; i < parameters_.size(); ++i) {
            const rdoParameter& parameter = parameters_[i];
            // A procedure's return value is an integer on every engine.
            const sql::ParamType type = parameter.Direction() == rdParamReturnValue
                                            ? sql::ParamType::Integer
                                            : sql::ParamType::Unknown;
            statement->bind(i, parameter.Value(), type, bindDirection(parameter.Direction()));
        }
        statement->execute();
        // The rows are read to the end before the output values are asked for, since a server may
        // send those only behind its results.
        while (statement->fetch()) {
        }
        for (int i = 0; i < parameters_.size(); ++i) {
            // This is a copy of the handle, but SetValue writes to the shared state, so the
            // query's list and the caller's parameter both change. Input parameters keep the value
            // they were given.
            rdoParameter parameter = parameters_[i];
            if (parameter.Direction() != rdParamInput)
                parameter.SetValue(statement->parameterValue(i));
        }
    });
}

}  // namespace pubs::rdo
