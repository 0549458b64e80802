#pragma once

#include "platform/sql/call_text.h"
#include "platform/sql/driver.h"
#include "platform/sql/odbc/odbc_handle.h"

#include <QList>

#include <memory>

namespace pubs::sql {

class OdbcStatement;

// A call of a PostgreSQL function that stands for a procedure with a result set and a return
// value or output parameters, which one PostgreSQL function cannot give at once. Such a
// function takes the name of a cursor as its last argument, opens its rows on that cursor,
// and returns one row of scalars: the return value first, then the output parameters.
//
// The caller sees the procedure as a server with procedures would show it: markers bound as
// for "{? = call AuthorTitleByRoyalty(?, ?)}", the rows as the statement's result, the return
// and output values as parameter values. One batch does it in one round trip and one
// transaction (the server's own when none runs), so the cursor needs no transaction of the
// caller:
//
//   SELECT * FROM "authortitlebyroyalty"(?, 'pubs_procedure_rows');
//   FETCH ALL FROM pubs_procedure_rows; CLOSE pubs_procedure_rows
class PostgresCursorCall final : public Statement {
public:
    // The function's name in SQL: each part quoted, a part written without quotes folded to
    // lower case as the server folds it.
    static QString functionName(const CallText& call);
    // Whether the one function the call names takes a cursor for its rows (its last argument
    // is a refcursor); asks the server's catalogue.
    static bool takesCursor(const SharedOdbcConnection& connection, const CallText& call,
                            const QString& source);

    PostgresCursorCall(SharedOdbcConnection connection, const CallText& call, QString source);
    ~PostgresCursorCall() override;

    int parameterCount() const override { return int(markers_.size()); }
    void bind(int index, const Value& value, ParamType type, ParamDirection direction) override;
    void execute() override;
    bool fetch() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    Value value(int column) const override;
    qint64 rowsAffected() const override { return 0; }
    Value parameterValue(int index) const override;

private:
    struct Marker {
        Value value;
        ParamType type = ParamType::Unknown;
        ParamDirection direction = ParamDirection::Input;
        bool bound = false;
    };

    SharedOdbcConnection connection_;
    CallText call_;
    QString source_;
    QList<Marker> markers_;
    std::unique_ptr<OdbcStatement> batch_;
};

}  // namespace pubs::sql
