#pragma once

#include "contracts/rdo/constants.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace pubs::rdo {

namespace detail {
struct ConnectionState;
}

// One parameter of a query. Copies share one object, so a parameter kept by the caller shows
// the value Execute wrote into it.
class rdoParameter {
public:
    rdoParameter();

    ParameterDirectionConstants Direction() const;
    void SetDirection(ParameterDirectionConstants direction);
    QVariant Value() const;
    void SetValue(const QVariant& value);

private:
    struct State {
        ParameterDirectionConstants direction = rdParamInput;
        QVariant value;
    };
    std::shared_ptr<State> state_;
};

// A query created on a connection: its text with `?` markers and one parameter per marker.
// Each value is bound to its marker, never pasted into the text.
//
//   rdoQuery query = cn.CreateQuery({}, QStringLiteral("{? = call sp_password (?,?) }"));
//   query.rdoParameters(0).SetDirection(rdParamReturnValue);
//   query.rdoParameters(1).SetValue(oldPassword);
//   query.rdoParameters(2).SetValue(newPassword);
//   query.Execute();
//   bool changed = query.rdoParameters(0).Value() == 0;
class rdoQuery {
public:
    rdoQuery(std::weak_ptr<detail::ConnectionState> connection, QString text, int parameters);

    rdoParameter rdoParameters(int index) const;
    int ParameterCount() const { return int(parameters_.size()); }

    // Runs the query with the parameters' values; rows it returns are read and dropped. Then
    // each output and return-value parameter holds what the server gave back.
    void Execute(int options = rdOptionNone);

private:
    std::weak_ptr<detail::ConnectionState> connection_;
    QString text_;
    QList<rdoParameter> parameters_;
};

}  // namespace pubs::rdo
