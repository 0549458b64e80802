#pragma once

#include "contracts/ado/connection.h"
#include "contracts/ado/constants.h"
#include "platform/sql/value.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace pubs::ado {

class Recordset;

// One parameter of a Command. Copies share one object, so a parameter kept by the caller
// shows the output value that the command wrote.
//
// A return or output value is there once the command's rows have been read to their end and
// closed (or released): until then Value() throws, rather than give the value of an earlier
// run.
class Parameter {
public:
    Parameter(const QString& name, DataTypeEnum type, ParameterDirectionEnum direction, long size,
              const QVariant& value);

    QString Name() const;
    DataTypeEnum Type() const;
    ParameterDirectionEnum Direction() const;
    long Size() const;
    QVariant Value() const;
    void SetValue(const QVariant& value);

    sql::ParamType bindType() const;
    sql::ParamDirection bindDirection() const;
    // The value handed to the engine, converted as the provider converts it to the
    // parameter's type (a double to an integer rounds to the nearest, halves to even); NULL
    // for a parameter that only receives. Throws when the value does not fit the type.
    QVariant bindValue() const;
    // Not of the object model: the command ran and its rows are open, so this return or
    // output parameter has no value yet. SetValue ends the wait.
    void awaitValue();

private:
    struct State {
        QString name;
        DataTypeEnum type;
        ParameterDirectionEnum direction;
        long size;
        QVariant value;
        bool awaited = false;
    };
    std::shared_ptr<State> state_;
};

class ParameterList {
public:
    void Append(const Parameter& parameter) { parameters_.append(parameter); }
    int Count() const { return int(parameters_.size()); }
    Parameter Item(int index) const;
    // By name, ignoring case; throws when there is none.
    Parameter Item(const QString& name) const;

    auto begin() const { return parameters_.begin(); }
    auto end() const { return parameters_.end(); }

private:
    QList<Parameter> parameters_;
};

// A statement with `?` markers (or a procedure name) and its parameters, appended in marker
// order; each value is bound to its marker, never pasted into the text.
//
//   Command cmd;
//   cmd.SetActiveConnection(cn);
//   cmd.SetCommandText(QStringLiteral("delete from authors where au_id = ?"));
//   cmd.Parameters().Append(cmd.CreateParameter({}, adVarChar, adParamInput, 11, id));
//   cmd.Execute();
class Command {
public:
    Command();

    void SetActiveConnection(const Connection& connection);
    Connection ActiveConnection() const;
    void SetCommandText(const QString& text);
    QString CommandText() const;
    void SetCommandType(CommandTypeEnum type);
    CommandTypeEnum CommandType() const;

    Parameter CreateParameter(const QString& name = {}, DataTypeEnum type = adEmpty,
                              ParameterDirectionEnum direction = adParamInput, long size = 0,
                              const QVariant& value = {}) const;
    ParameterList& Parameters();
    const ParameterList& Parameters() const;
    Parameter Parameters(const QString& name) const { return Parameters().Item(name); }

    Recordset Execute(long* recordsAffected = nullptr, long options = adCmdUnspecified);

private:
    struct State {
        Connection connection;
        bool hasConnection = false;
        QString text;
        CommandTypeEnum type = adCmdUnspecified;
        ParameterList parameters;
    };
    std::shared_ptr<State> state_;
};

}  // namespace pubs::ado
