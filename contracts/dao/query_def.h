#pragma once

#include "contracts/dao/constants.h"
#include "contracts/dao/recordset.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace pubs::dao {

namespace detail {
struct QueryDefState;
}

// One parameter of a query definition, named in its SQL text as `:name`.
class Parameter {
public:
    QString Name() const;
    QVariant Value() const;
    void SetValue(const QVariant& value);

private:
    friend class QueryDef;
    Parameter(std::shared_ptr<detail::QueryDefState> state, int index)
        : state_(std::move(state)), index_(index) {}

    std::shared_ptr<detail::QueryDefState> state_;
    int index_;
};

// A query of a database, with parameters set by name and bound to the statement, never
// pasted into its text. Only temporary (unnamed) query definitions exist: nothing is saved in
// the database.
//
//   QueryDef qd = db.CreateQueryDef(QString(),
//       QStringLiteral("SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType"));
//   qd.Parameters(QStringLiteral("CodeType")).SetValue(QStringLiteral("MAR STAT"));
//   Recordset rs = qd.OpenRecordset(dbOpenDynaset, dbForwardOnly);
//
// Copies share one object.
class QueryDef {
public:
    QString Name() const;  // always empty
    QString SQL() const;
    // Sets the text anew; the parameters are then those it names, each without a value.
    void SetSQL(const QString& text);

    // By name, without regard to case.
    Parameter Parameters(const QString& name) const;
    Parameter Parameters(int index) const;
    int ParameterCount() const;

    // Each parameter must have been given a value. Type 0 is a dynaset.
    Recordset OpenRecordset(int type = dbOpenDynaset, int options = 0) const;
    // Runs an action query (insert, update, delete, or a definition).
    void Execute() const;
    void Close();

private:
    friend class Database;
    explicit QueryDef(std::shared_ptr<detail::QueryDefState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::QueryDefState> state_;
};

}  // namespace pubs::dao
