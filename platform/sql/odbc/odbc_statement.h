#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/odbc/odbc_handle.h"

#include <QByteArray>
#include <QList>

#include <span>
#include <vector>

namespace pubs::sql {

// A prepared ODBC statement. Values are bound at execute, texts as UTF-16. Rows are fetched a
// block at a time into buffers bound once per execute, so reading a row allocates nothing
// until a value is asked for; texts come as UTF-8 where the connection delivers it, so that
// textBytes() hands them on as they are. A result with a long column (text, bytes) is read a
// row at a time with SQLGetData instead, and so are the columns left out of every row by
// fetchWithEveryRow(), when asked for. Output and return values are collected once every
// result of the execute has been read. executeEach() sends its sets as one array of
// parameters where the driver counts the rows of each set.
class OdbcStatement final : public Statement {
public:
    OdbcStatement(SharedOdbcConnection connection, const QString& sql, const QString& source);
    // Gives the prepared handle back to the connection for the next statement of its text.
    ~OdbcStatement() override;
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    int parameterCount() const override { return int(parameters_.size()); }
    void bind(int index, const Value& value, ParamType type, ParamDirection direction) override;
    void execute() override;
    bool fetch() override;
    int columnCount() const override { return int(columns_.size()); }
    QString columnName(int column) const override;
    Value value(int column) const override;
    bool textBytes(std::span<const int> columns, std::string_view* bytes) const override;
    void fetchWithEveryRow(std::span<const int> columns) override;
    qint64 rowsAffected() const override { return rowsAffected_; }
    std::vector<qint64> executeEach(std::span<const QList<BoundValue>> sets) override;
    Value parameterValue(int index) const override;

    // Leaves the current result, read or not, for the next one that has columns; false when
    // there is none, and the results are then finished. For a batch whose rows are not its
    // first result.
    bool nextResult();

private:
    std::vector<qint64> executeArrays(std::span<const QList<BoundValue>> sets);
    std::vector<qint64> executePrepared(std::span<const QList<BoundValue>> sets,
                                        const QString& numbered);
    struct Parameter {
        Value value;  // the input; after the results, an output or return value
        ParamType type = ParamType::Unknown;
        ParamDirection direction = ParamDirection::Input;
        bool bound = false;
        QByteArray buffer;  // what the driver reads and writes while the statement runs
        SQLLEN indicator = 0;
    };
    // Money: an exact decimal with at most four places that fits a Currency, read from its
    // digits as one.
    enum class Kind { Text, Integer, Boolean, Double, Binary, Money };
    struct Column {
        QString name;
        Kind kind = Kind::Text;
        bool readByGetData = false;  // a long value, read after each fetch into a growing buffer
        bool onDemand = false;       // not bound: read with SQLGetData when the row is asked for it
        bool utf8 = false;           // a text as UTF-8, else as UTF-16
        SQLLEN width = 0;            // bytes of one row's value in `buffer`
        // A value read with SQLGetData is the first in `buffer`, its length the first indicator;
        // one read on demand stays there for the rest of its row.
        mutable QByteArray buffer;
        mutable std::vector<SQLLEN> indicators;
        mutable quint64 readInRow = 0;  // on demand: the row whose value `buffer` holds
    };
    static SQLSMALLINT cType(const Column& column);
    SQLHSTMT handle() const { return statement_->get(); }
    SQLRETURN check(SQLRETURN rc) const;
    void bindParameters();
    void executeArray(std::span<const QList<BoundValue>> sets, const std::vector<ParamType>& types,
                      std::vector<qint64>& rows);
    QString tooLongColumn(int maxLength) const;
    void startResults();
    void openResult();
    void describeColumns();
    void bindColumns();
    void readWithGetData(const Column& column, int index) const;
    void readGetDataColumns();
    void readOnDemand(int column) const;
    void checkTruncation() const;
    void finishResults();
    void collectOutputs();
    Value outputValue(const Parameter& parameter) const;

    SharedOdbcConnection connection_;  // before statement_: the handle is freed first
    QString sql_;
    std::unique_ptr<OdbcHandle> statement_;
    QString source_;
    QList<Parameter> parameters_;
    QList<Column> columns_;
    SQLULEN rowsFetched_ = 0;  // rows of the current block, written by the driver
    SQLULEN rowInBlock_ = 0;
    SQLULEN blockRows_ = 1;
    quint64 rowNumber_ = 0;  // counts the rows fetched, so that none is mistaken for another
    mutable quint64 positionedRow_ = 0;  // the row SQLSetPos last stood the block on
    bool fetchedFromResult_ = false;     // a fetch() has read from the current result
    bool arraysBound_ = false;           // an array of parameters may still be bound to the handle
    bool hasRow_ = false;
    bool resultsPending_ = false;  // rows or further results not yet read
    qint64 rowsAffected_ = 0;
};

// Runs `sql`, statements without parameters or results, on a statement handle of its own; each
// statement's outcome is read, so that a failure of a later one is not missed.
void executeDirect(const OdbcConnection& connection, const QString& sql, const QString& source);

}  // namespace pubs::sql
