#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/odbc/odbc_handle.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace pubs::sql {

// A prepared ODBC statement. Values are bound at execute, texts as UTF-16. Rows are fetched a
// block at a time into buffers bound once per execute, so reading a row allocates nothing
// until a value is asked for; texts come as UTF-8 where the connection delivers it, so that
// textBytes() hands them on as they are. A result with a long column (text, bytes) is read a
// row at a time with SQLGetData instead. Output and return values are collected once every result
// of the execute has been read.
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
    qint64 rowsAffected() const override { return rowsAffected_; }
    Value parameterValue(int index) const override;

    // Leaves the current result, read or not, for the next one that has columns; false when
    // there is none, and the results are then finished. For a batch whose rows are not its
    // first result.
    bool nextResult();

private:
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
        bool utf8 = false;           // a bound text as UTF-8, else as UTF-16
        SQLLEN width = 0;            // bytes of one row's value in `buffer`
        QByteArray buffer;
        std::vector<SQLLEN> indicators;
    };

    SQLHSTMT handle() const { return statement_->get(); }
    SQLRETURN check(SQLRETURN rc) const;
    void bindParameters();
    QString tooLongColumn(int maxLength) const;
    void openResult();
    void describeColumns();
    void readGetDataColumns();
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
    bool hasRow_ = false;
    bool resultsPending_ = false;  // rows or further results not yet read
    qint64 rowsAffected_ = 0;
};

}  // namespace pubs::sql
