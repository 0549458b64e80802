/*
 * Puts a driver and its statements in front of the real ones and makes them fail on a test's
 * command. The test and its drivers share one Faults object: the test arms it, and the drivers
 * consult it as they prepare statements and begin or end transactions. A lost connection is
 * modelled by a counter that each driver copies when it opens and compares later. Once the two
 * differ, the real session is rolled back and the caller gets a lost-link error.
 */
#include "platform/sql/testing/fault_injecting_driver.h"

#include "platform/sql/odbc/odbc_error.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_database.h"


namespace pubs::testing {

namespace {

// What the ODBC driver reports when the server goes away under it.
sql::Error lostLink(const QString& source) {
    return sql::Error({sql::connectionLostRecord(source),
                       {sql::status::kFail, QStringLiteral("Communication link failure"), source,
                        QStringLiteral("08S01"), 0}},
                      sql::Error::Origin::Provider);
}

// Forwards to the real statement, failing every call once its connection has been dropped.
class FaultInjectingStatement final : public sql::Statement {
public:
    // Keeps a reference to the driver that prepared it, so that driver must outlive the statement.
    FaultInjectingStatement(std::unique_ptr<sql::Statement> real, const FaultInjectingDriver& driver)
        : real_(std::move(real)), driver_(driver) {}

    int parameterCount() const override { return real_->parameterCount(); }
    void bind(int index, const sql::Value& value, sql::ParamType type,
              sql::ParamDirection direction) override {
        real_->bind(index, value, type, direction);
    }
    void execute() override {
        // execute() and fetch() check the link, so a connection dropped between two rows fails at
        // the next fetch.
        driver_.checkLink();
        real_->execute();
    }
    bool fetch() override {
        driver_.checkLink();
        return real_->fetch();
    }
    int columnCount() const override { return real_->columnCount(); }
    QString columnName(int column) const override { return real_->columnName(column); }
    sql::Value value(int column) const override { return real_->value(column); }
    void fetchWithEveryRow(std::span<const int> columns) override {
        real_->fetchWithEveryRow(columns);
    }
    qint64 rowsAffected() const override { return real_->rowsAffected(); }
    sql::Value parameterValue(int index) const override { return real_->parameterValue(index); }

private:
    std::unique_ptr<sql::Statement> real_;
    const FaultInjectingDriver& driver_;
};

}  // namespace

void Faults::failStatements(const QRegularExpression& pattern, const sql::Error& error) {
    pattern_ = pattern;
    error_ = error;
}

// An empty error_ is enough, since prepare() tests it before the pattern. An armed interception
// stays.
void Faults::disarm() {
    error_.reset();
}

void Faults::interceptStatements(const QRegularExpression& pattern, std::function<void()> action) {
    interceptPattern_ = pattern;
    interceptAction_ = std::move(action);
}

void Faults::intercept(const QString& sql) const {
    // hasMatch() searches the whole text, so a pattern needs ^ to match only at the start. An
    // empty action turns interception off.
    if (interceptAction_ && interceptPattern_.match(sql).hasMatch())
        interceptAction_();
}

void Faults::dropConnections() {
    ++drops_;
}

sql::Error Faults::providerError(const QList<QPair<qint32, QString>>& messages) {
    QList<sql::ErrorRecord> records;
    for (const auto& [number, description] : messages)
        records.append({number, description, FaultInjectingDriver::kProvider, {}, 0});
    return sql::Error(records, sql::Error::Origin::Provider);
}

std::shared_ptr<Faults> FaultInjectingDriver::install(const TestDatabase& db) {
    auto faults = std::make_shared<Faults>();
    const sql::ConnectInfo real = db.connectInfo();
    // The settings passed in are ignored: the captured `real` still names the real provider, so
    // opening it does not come back here. Each open gets a driver of its own over the same faults.
    sql::registerProvider(kProvider, [faults, real](const sql::ConnectInfo&) {
        return std::make_unique<FaultInjectingDriver>(sql::openDriver(real), faults);
    });
    sql::ConnectInfo settings = real;
    settings.provider = kProvider;
    writeSuiteSettings(db.homePath(), settings);
    return faults;
}

// dropsAtOpen_ reads the member faults_, not the moved-from parameter, so faults_ must stay
// declared before it.
FaultInjectingDriver::FaultInjectingDriver(std::unique_ptr<sql::Driver> real,
                                           std::shared_ptr<Faults> faults)
    : real_(std::move(real)), faults_(std::move(faults)), dropsAtOpen_(faults_->drops_) {}

void FaultInjectingDriver::checkLink() const {
    // A driver opened at 0 drops fails once the counter is 1, while one opened after that starts
    // at 1 and works.
    if (faults_->drops_ != dropsAtOpen_) {
        ++faults_->thrown_;
        endDroppedSession();
        throw lostLink(real_->source());
    }
}

void FaultInjectingDriver::endDroppedSession() const {
    if (sessionEnded_)
        return;
    sessionEnded_ = true;
    // Must be read before the rollback, which ends the real transaction and would lose the answer.
    inLostTransaction_ = real_->inTransaction();
    try {
        real_->rollback();
    } catch (const sql::Error&) {
        // the real session goes with this driver all the same
    }
}

std::unique_ptr<sql::Statement> FaultInjectingDriver::prepare(const QString& sql) {
    checkLink();
    // Runs after the link check, so a drop made by the action is met by the statement's execute(),
    // not by this prepare.
    faults_->intercept(sql);
    if (faults_->error_ && faults_->pattern_.match(sql).hasMatch()) {
        ++faults_->thrown_;
        throw *faults_->error_;
    }
    return std::make_unique<FaultInjectingStatement>(real_->prepare(sql), *this);
}

void FaultInjectingDriver::beginTransaction(sql::TransactionKind kind) {
    checkLink();
    faults_->intercept(QStringLiteral("BEGIN"));
    real_->beginTransaction(kind);
}

void FaultInjectingDriver::commit() {
    // An interception that drops the link makes this commit meet it.
    faults_->intercept(QStringLiteral("COMMIT"));
    // Checked after the interception, the reverse of prepare() and beginTransaction().
    endTransactionLink();
    real_->commit();
}

void FaultInjectingDriver::rollback() {
    endTransactionLink();
    real_->rollback();
}

void FaultInjectingDriver::endTransactionLink() {
    try {
        checkLink();
    } catch (const sql::Error&) {
        // It stays false afterwards, as endDroppedSession() sets it only on its first run.
        inLostTransaction_ = false;  // a commit or rollback ends it, whatever its outcome
        throw;
    }
}

bool FaultInjectingDriver::inTransaction() const {
    // Until a call discovers the drop, the real driver still answers.
    return sessionEnded_ ? inLostTransaction_ : real_->inTransaction();
}

}  // namespace pubs::testing
