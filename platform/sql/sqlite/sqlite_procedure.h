#pragma once

#include "platform/sql/call_text.h"
#include "platform/sql/driver.h"
#include "platform/sql/sqlite/sqlite_statement.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace pubs::sql {

// A call of a stored procedure of the embedded database, run as one statement. The procedure
// comes from the database's catalogue (Procedures, ProcedureParameters, ProcedureStatements;
// see pubs_procedures.sql): its parameters, and statements that run in order.
//
//   auto call = driver.prepare("{? = call AuthorTitleByRoyalty(?, ?)}");
//   call->bind(0, {}, ParamType::Boolean, ParamDirection::ReturnValue);
//   call->bind(1, 60, ParamType::Integer);
//   call->bind(2, {}, ParamType::Integer, ParamDirection::Output);
//   call->execute();                 // runs up to the statement of the result set
//   while (call->fetch()) ...        // its rows, straight from the engine
//   call->parameterValue(2);         // once fetch() has said there are no more: the rest of
//                                    // the procedure has run and set it
//
// A procedure the catalogue lacks, or a call whose markers do not match its parameters, fails
// at prepare with the message a server gives; a catalogue entry that cannot run (a statement
// that does not compile, a marker naming no parameter) fails there too.
class SqliteProcedure final : public Statement {
public:
    // Its statements (the catalogue's questions, the procedure's own) take prepared ones of the
    // driver's `idle` statements, as every statement of the driver does.
    SqliteProcedure(sqlite3* db, const CallText& call, std::shared_ptr<IdleSqliteStatements> idle);

    int parameterCount() const override { return int(markers_.size()); }
    void bind(int index, const Value& value, ParamType type, ParamDirection direction) override;
    void execute() override;
    bool fetch() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    Value value(int column) const override;
    bool textBytes(std::span<const int> columns, std::string_view* bytes) const override;
    qint64 rowsAffected() const override { return rowsAffected_; }
    Value parameterValue(int index) const override;

private:
    enum class Kind { Rows, Set, Run };
    enum class Direction { Input, Output, Return };
    struct Parameter {
        QString name;
        ParamType type = ParamType::Unknown;
        Direction direction = Direction::Input;
        Value value;
    };
    struct Marker {
        int parameter = -1;
        bool bound = false;
        Value value;
        ParamDirection direction = ParamDirection::Input;
    };
    static constexpr int kRowCount = -1;  // a statement's marker @ROWCOUNT
    struct Step {
        Kind kind = Kind::Run;
        std::unique_ptr<SqliteStatement> statement;
        QList<int> sources;  // for each marker of the statement: a parameter, or kRowCount
    };

    void load(const CallText& call);
    void loadParameters();
    void loadSteps();
    // What a statement's marker @name stands for: a parameter, or kRowCount.
    std::optional<int> markerSource(const QString& name) const;
    void matchCall(const CallText& call);
    void checkDirections() const;
    // Runs the steps from `first` on until one whose rows the caller reads, or to the end.
    void runFrom(std::size_t first);
    void assignFromRow(const SqliteStatement& statement);
    bool hasReturn() const;
    const SqliteStatement* rows() const;

    sqlite3* db_;
    std::shared_ptr<IdleSqliteStatements> idle_;
    QString name_;  // as the catalogue spells it
    QList<Parameter> parameters_;  // in call order, the return value first
    QList<Marker> markers_;        // the call's markers
    std::vector<Step> steps_;
    int rowsStep_ = -1;         // the step whose rows are the result set, or -1
    bool reading_ = false;      // its rows are being read
    qint64 rowsRead_ = 0;
    qint64 rowCount_ = 0;       // @ROWCOUNT for the next statement
    qint64 rowsAffected_ = 0;
};

}  // namespace pubs::sql
