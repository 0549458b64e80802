#pragma once

#include "platform/sql/call_text.h"
#include "platform/sql/driver.h"
#include "platform/sql/odbc/odbc_handle.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace pubs::sql {

// What a connection is meant to reach, for the message of a connect that fails.
struct OdbcTarget {
    QString source;         // names the driver in errors: "PostgreSQL ODBC driver"
    QString server;         // "the PostgreSQL server at 'db.example.org:5432'"
    QString driverName;     // the driver's name in odbcinst.ini; empty for a data source
    QString driverPackage;  // the Debian package that installs it
    QString database;
    QString user;
};

// One connection through the unixODBC driver manager. The dialect follows the engine the
// driver reports (SQL_DBMS_NAME). While a transaction runs the connection is in manual-commit
// mode; otherwise every statement commits on its own.
class OdbcDriver final : public Driver {
public:
    // Connects with a complete connection text and never prompts. The text holds the
    // password: it appears in no error message.
    static std::unique_ptr<OdbcDriver> connect(const QString& connectionText, const OdbcTarget& target);
    // Connects through psqlODBC with a connection text that holds no password; libpq is handed
    // `password` (empty: none) apart from it, so that no log of the driver's receives it.
    // `libpqOptions` are libpq keywords (`options=-c...`) for the connect, which the text must
    // then not give itself through pqopt.
    static std::unique_ptr<OdbcDriver> connectPsqlOdbc(const QString& connectionText, const QString& password,
                                                       const OdbcTarget& target, const QString& libpqOptions = {});
    // Connects to the data source `name` of odbc.ini; user and password, when given, take the
    // place of the data source's own, and reach no log of psqlODBC's either.
    static std::unique_ptr<OdbcDriver> connectDataSource(const QString& name, const QString& user = {},
                                                         const QString& password = {});

    ~OdbcDriver() override;
    OdbcDriver(const OdbcDriver&) = delete;
    OdbcDriver& operator=(const OdbcDriver&) = delete;

    std::unique_ptr<Statement> prepare(const QString& sql) override;
    void executeScript(const QString& sql) override;
    void beginTransaction(TransactionKind kind) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    const Dialect& dialect() const override { return *dialect_; }
    QString source() const override { return source_; }

    // The engine's name as the driver reports it: it starts with "PostgreSQL", or contains
    // "SQL Server" (see dialectForDbms()).
    QString dbmsName() const { return dbmsName_; }

private:
    OdbcDriver(SharedOdbcConnection connection, QString source);
    void setAutoCommit(bool on);
    void endTransaction(SQLSMALLINT completion);
    std::optional<CallText> readCall(const QString& sql) const;
    bool givesRowsThroughCursor(const CallText& call);

    SharedOdbcConnection connection_;
    QString source_;
    QString dbmsName_;
    std::unique_ptr<Dialect> dialect_;
    bool inTransaction_ = false;
    QHash<QString, bool> cursorFunctions_;  // function name: gives its rows through a cursor
};

// The connection keywords the suite gives psqlODBC, and why (in the source).
QString psqlOdbcOptions();

// `value` in braces, with '}' doubled, so that no character in it can end the value or add a
// keyword to a connection text.
QString bracedConnectionValue(const QString& value);
// `value` as it is, for a driver that keeps braces as part of a value (psqlODBC does, for all
// but the password); throws Error when it holds a character that would end the value or
// start another keyword. `what` names the value in the message.
QString bareConnectionValue(const QString& what, const QString& value, const QString& source);

}  // namespace pubs::sql
