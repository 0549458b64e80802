#pragma once

#include "platform/sql/driver.h"
#include "platform/sql/error.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pubs::testing {

class TestDatabase;

// The faults a test has armed, shared by the test and every driver opened for it.
class Faults {
public:
    // Every statement whose text matches `pattern` throws `error` when it is prepared, instead
    // of reaching the engine. A later call replaces both.
    void failStatements(const QRegularExpression& pattern, const sql::Error& error);
    // Removes the statement fault.
    void disarm();
    // Runs `action` each time a statement whose text matches `pattern` is about to be prepared,
    // before it reaches the engine; the start of a transaction counts as the statement "BEGIN"
    // and a commit as "COMMIT". For a pause, or the end of the process, at a chosen point of a
    // program's work. A later call replaces it.
    void interceptStatements(const QRegularExpression& pattern, std::function<void()> action);
    // Drops every connection open now: its next call, and every call after it, fails as a lost
    // link does, and its transaction is rolled back, as a server does when it ends a session
    // (the link still counts as in it until commit or rollback, as an ODBC driver's does).
    // Connections opened afterwards work.
    void dropConnections();
    // How many calls failed because of an armed fault.
    int thrown() const { return thrown_; }

    // A provider failure with the given (number, description) messages, in that order.
    static sql::Error providerError(const QList<QPair<qint32, QString>>& messages);

private:
    friend class FaultInjectingDriver;
    // Runs the interception armed for `sql`, if any.
    void intercept(const QString& sql) const;

    QRegularExpression pattern_;
    std::optional<sql::Error> error_;
    QRegularExpression interceptPattern_;
    std::function<void()> interceptAction_;
    int drops_ = 0;
    int thrown_ = 0;
};

// A driver that runs everything through a real one until an armed fault says otherwise, for
// the failures an engine will not produce on demand: two provider messages at once, a
// connection lost in the middle of the work.
//
// install() registers it as the provider "FaultInjecting" over the test database and points
// the test's pubs-suite.conf at that provider, so the program under test opens it through its
// normal settings:
//
//   PUBS_TEST_DATABASE(db);
//   auto faults = testing::FaultInjectingDriver::install(*db);
//   window.load();                               // a FaultInjecting connection
//   faults->failStatements(QRegularExpression(QStringLiteral("^insert into authors"),
//                                             QRegularExpression::CaseInsensitiveOption),
//                          testing::Faults::providerError({{1, "d1"}, {2, "d2"}}));
//   QTest::mouseClick(window.cmdUpdate, Qt::LeftButton);   // the insert throws both messages
class FaultInjectingDriver final : public sql::Driver {
public:
    static inline const QString kProvider = QStringLiteral("FaultInjecting");

    // Replaces any earlier registration, so each test's drivers reach its own database.
    static std::shared_ptr<Faults> install(const TestDatabase& db);

    FaultInjectingDriver(std::unique_ptr<sql::Driver> real, std::shared_ptr<Faults> faults);

    std::unique_ptr<sql::Statement> prepare(const QString& sql) override;
    void executeScript(const QString& sql) override { real_->executeScript(sql); }
    void beginTransaction(sql::TransactionKind kind) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    const sql::Dialect& dialect() const override { return real_->dialect(); }
    QString source() const override { return real_->source(); }

    // Throws when this connection has been dropped.
    void checkLink() const;

private:
    // Ends the real session's transaction once the link is found dropped.
    void endDroppedSession() const;
    // checkLink() for a commit or rollback, which ends the transaction even when it fails.
    void endTransactionLink();

    std::unique_ptr<sql::Driver> real_;
    std::shared_ptr<Faults> faults_;
    int dropsAtOpen_;
    mutable bool sessionEnded_ = false;
    mutable bool inLostTransaction_ = false;  // dropped during a transaction not yet ended
};

}  // namespace pubs::testing
