#include "funds_transfer/frm_main.h"

#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "funds_transfer/amounts.h"
#include "funds_transfer/transfer_funds.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/masked_edit.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QLabel>
#include <QPushButton>

namespace pubs::funds_transfer {

namespace {

// The account id a list item's key ("k12") stands for, as AccountId holds it.
QVariant accountId(const QString& key) {
    // k12 gives the number 12; an id that is not a whole number, or is too large for 64 bits,
    // stays text.
    const QString id = key.mid(1);
    bool isNumber = false;
    const qint64 number = id.toLongLong(&isNumber);
    return isNumber ? QVariant(number) : QVariant(id);
}

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      lblFrom(new QLabel(tr("From"), this)),
      listFrom(new forms::ListView(this)),
      lblAmount(new QLabel(tr("Amount"), this)),
      maskedAmount(new forms::MaskedEdit(this)),
      cmdTransfer(new QPushButton(tr("Transfer"), this)),
      lblTo(new QLabel(tr("To"), this)),
      listTo(new forms::ListView(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Transfer Funds"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order. The two lists share what the window grows,
    // and the amount stays between them.
    constexpr forms::Anchors kLeftHalf{.right = 0.5, .bottom = 1};
    constexpr forms::Anchors kMiddle{.left = 0.5, .right = 0.5};
    constexpr forms::Anchors kRightHalf{.left = 0.5, .right = 1, .bottom = 1};
    const forms::Placement layout[] = {
        {lblFrom, "lblFrom", 120, 120, 1095, 375},
        {listFrom, "listFrom", 120, 360, 3135, 5295, kLeftHalf},
        {lblAmount, "lblAmount", 3360, 480, 975, 375, kMiddle},
        {maskedAmount, "maskedAmount", 3360, 720, 1695, 375, kMiddle},
        {cmdTransfer, "cmdTransfer", 3360, 1320, 1695, 375, kMiddle},
        {lblTo, "lblTo", 5160, 120, 1335, 375, kMiddle},
        {listTo, "listTo", 5160, 360, 3135, 5295, kRightHalf},
    };
    forms::layOutWindow(this, 8385, 5850, layout, forms::WindowSizing::Sizable);

    maskedAmount->setMask(QStringLiteral("###.##"));
    forms::labelBox(lblFrom, listFrom);
    forms::labelBox(lblAmount, maskedAmount);
    forms::labelBox(lblTo, listTo);
    for (forms::ListView* list : {listFrom, listTo}) {
        list->addColumn(tr("Customer"), 1440);
        list->addColumn(tr("Balance"), 1440, forms::lvwColumnRight);
    }
    cmdTransfer->setEnabled(false);

    connect(cmdTransfer, &QPushButton::clicked, this, &frmMain::cmdTransferClick);
    // Enter after typing the amount asks for the transfer, as a click of Transfer does: the
    // confirmation still comes first.
    connect(maskedAmount, &QLineEdit::returnPressed, cmdTransfer, &QPushButton::click);
}

void frmMain::load() {
    try {
        // A connection the server lost connects anew at the next transfer (or refresh).
        settings::openConfiguredConnection(mConnection, settings::AfterLostConnection::ConnectsAnew);
    } catch (const sql::Error& error) {
        // The window stays, with empty lists: without a connection there is nothing to move.
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
        return;
    }
    RefreshAccounts();
}

void frmMain::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
}

void frmMain::unload() {
    if (mConnection.State() == ado::adStateOpen)
        mConnection.Close();
}

void frmMain::RefreshAccounts() {
    // Every account is read before either list changes: a read that fails (a lost connection,
    // say) leaves the lists as they were, not half-read lists that would look complete.
    struct Account {
        QString key;
        QString name;
        QString balance;
    };
    QList<Account> read;
    try {
        ado::Recordset accounts;
        accounts.Open(QStringLiteral("Accounts"), mConnection, ado::adOpenForwardOnly,
                      ado::adLockReadOnly, ado::adCmdUnspecified);
        while (!accounts.Eof()) {
            const auto field = [&accounts](const QString& name) { return accounts.Fields(name).Value(); };
            read.append({u'k' + ado::textOf(field(QStringLiteral("AccountId"))),
                         ado::textOf(field(QStringLiteral("Name"))),
                         dollars(moneyOf(field(QStringLiteral("Balance"))))});
            accounts.MoveNext();
        }
        accounts.Close();
    } catch (const sql::Error& error) {
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
        return;
    }
    const auto selectedKey = [](const forms::ListView* list) {
        const int item = list->selectedItem();
        return item < 0 ? QString() : list->key(item);
    };
    const QString fromKey = selectedKey(listFrom);
    const QString toKey = selectedKey(listTo);
    listFrom->clear();
    listTo->clear();
    for (const Account& account : read) {
        listFrom->add(account.key, account.name, {account.balance});
        listTo->add(account.key, account.name, {account.balance});
    }
    listFrom->setSelectedItem(listFrom->find(fromKey));
    listTo->setSelectedItem(listTo->find(toKey));
    cmdTransfer->setEnabled(listFrom->count() > 0);
}

void frmMain::cmdTransferClick() {
    const int from = listFrom->selectedItem();
    const int to = listTo->selectedItem();
    if (from < 0 || to < 0) {
        forms::showMessage(this, tr("Select the account to take the money from in the "
                                    "From list and the account to give it to in the "
                                    "To list."));
        return;
    }
    // The amount is read once, and this value is the one confirmed, tested, debited and
    // credited.
    const QString typed = maskedAmount->maskedText();
    const std::optional<sql::Currency> amount = typedAmount(typed);
    if (!amount) {
        forms::showMessage(this, tr("'%1' is not an amount of money. Type the dollars "
                                    "and the cents, for example 012.50.")
                                     .arg(typed.trimmed()));
        return;
    }

    const QString question = tr("Transfer %1 from %2 to %3.")
                                 .arg(dollars(*amount), listFrom->text(from), listTo->text(to));
    if (forms::showMessage(this, question, forms::Buttons::YesNo) == forms::Answer::No) {
        RefreshAccounts();
        return;
    }

    const TransferOutcome outcome = TransferFunds(mConnection, accountId(listFrom->key(from)),
                                                  accountId(listTo->key(to)), *amount);
    if (!outcome.committed) {
        // The lists keep the balances from before the attempt: the rollback left them so.
        forms::showMessage(this, outcome.message);
        return;
    }
    RefreshAccounts();
}

}  // namespace pubs::funds_transfer
