#pragma once

#include "contracts/ado/connection.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace pubs::forms {
class ListView;
class MaskedEdit;
}

namespace pubs::funds_transfer {

// Transaction's one window: the accounts twice, as a From list and a To list, and the amount
// between them. Transfer asks for confirmation, then moves the amount in one transaction (see
// TransferFunds) and shows the new balances; a transfer that fails is rolled back and says
// why, and the lists keep the balances from before it. The connection stays open from load to
// unload; one the server lost connects anew at the next transfer, and a transfer under way
// then is rolled back by the server and said so, never sent again by itself.
//
// Without accounts to show (the connection could not be opened, Accounts could not be read)
// the lists are empty and Transfer is disabled.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);

    // The window's load handler; runs before the window is first shown.
    void load();

    QLabel* lblFrom;
    forms::ListView* listFrom;
    QLabel* lblAmount;
    forms::MaskedEdit* maskedAmount;
    QPushButton* cmdTransfer;
    QLabel* lblTo;
    forms::ListView* listTo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void unload();
    void cmdTransferClick();
    // Refills both lists from Accounts; the accounts selected before stay selected. A read that
    // fails leaves them as they were.
    void RefreshAccounts();

    ado::Connection mConnection;
};

}  // namespace pubs::funds_transfer
