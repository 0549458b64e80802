/*
 * Moves money between two accounts in one transaction, debit first and credit second. The debit's
 * row count decides whether the credit is attempted at all. A short balance or a sql::Error after
 * the begin goes through one shared rollback step, which turns it into an outcome carrying a
 * message.
 */
#include "funds_transfer/transfer_funds.h"

#include "contracts/ado/bound_command.h"
#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "funds_transfer/amounts.h"

#include <QCoreApplication>

namespace pubs::funds_transfer {

namespace {

// The amount is bound twice, around the account: 30.00 against a balance of 20.00 matches no row
// and changes nothing.
const QString kDebit = QStringLiteral(
    "UPDATE Accounts SET Balance = Balance - ? WHERE AccountId = ? AND Balance >= ?");
const QString kSelectAccount = QStringLiteral("SELECT * FROM Accounts WHERE AccountId = ?");

// The failure tail: the message was taken first, because the rollback is an operation of its
// own and starts a new error collection.
TransferOutcome rolledBack(ado::Connection& connection, QString message) {
    try {
        connection.RollbackTrans();
    } catch (const sql::Error& error) {
        // A failing rollback adds its lines after the first cause, which stays at the front.
        message += ado::numberedErrorLines(connection, error);
    }
    return {false, message};
}

}  // namespace

TransferOutcome TransferFunds(ado::Connection& connection, const QVariant& sourceId,
                              const QVariant& destinationId, sql::Currency amount) {
    // A begin that fails leaves nothing to roll back, so it returns without the failure tail.
    try {
        connection.BeginTrans();
    } catch (const sql::Error& error) {
        return {false, ado::numberedErrorLines(connection, error)};
    }
    try {
        const QVariant bound = QVariant::fromValue(amount);
        long debited = 0;
        ado::boundCommand(connection, kDebit, {bound, sourceId, bound}).Execute(&debited);
        if (debited == 0) {
            // The debit succeeded, so the error collection is empty: the message stands alone.
            return rolledBack(connection,
                              QCoreApplication::translate("pubs::funds_transfer::frmMain",
                                                          "Insufficient funds."));
        }

        ado::Recordset destination;
        destination.Open(ado::boundCommand(connection, kSelectAccount, {destinationId}),
                         ado::adOpenDynamic, ado::adLockPessimistic);
        ado::Field balance = destination.Fields(QStringLiteral("Balance"));
        // The balance is read after the debit, so a transfer of 10.00 from an account holding
        // 50.00 to itself goes to 40.00 and back to 50.00.
        balance.SetValue(QVariant::fromValue(moneyOf(balance.Value()) + amount));
        destination.Update();
        connection.CommitTrans();
        destination.Close();
        return {true, {}};
    } catch (const sql::Error& error) {
        return rolledBack(connection, ado::numberedErrorLines(connection, error));
    }
}

}  // namespace pubs::funds_transfer
