#pragma once

#include "contracts/ado/connection.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;

namespace pubs::forms {
class ListView;
}

namespace pubs::tithelist {

// Tithelist's one window: the distinct royalty percentages on the left; selecting one runs
// the stored procedure AuthorTitleByRoyalty with it, lists the authors and titles it returns
// and then reports the procedure's return value and output parameter in a message box. The
// connection stays open from load to unload; a command lives for one selection.
//
// A server or procedure that fails is reported in a message box with the provider's messages;
// the lists keep what they had been filled with and the window stays usable. When the
// procedure could not run at all (a lost connection, which connects anew at the next choice),
// the entry chosen goes back to the percentage whose rows the list shows.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);

    // The window's load handler; runs before the window is first shown.
    void load();

    QLabel* lblRoyalty;
    QListWidget* lstRoyalty;
    QLabel* lblWorks;
    forms::ListView* listWorks;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void unload();
    void FillRoyaltyList();
    void lstRoyaltyClick();
    void showError(const sql::Error& error);
    void showShownPercentage();

    ado::Connection mConnection;
    int mShownRow = -1;  // the entry whose procedure's rows the works list shows
};

// The number a text starts with, as the programs' Val reads it: leading blanks, a sign,
// digits with a decimal point and an exponent; 0 when the text starts with none.
double leadingNumber(const QString& text);

}  // namespace pubs::tithelist
