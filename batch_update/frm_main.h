#pragma once

#include "contracts/ado/connection.h"

#include <QHash>
#include <QWidget>

#include <array>

class QPushButton;

namespace pubs::forms {
class ListView;
}
namespace pubs::sql {
class Error;
}

namespace pubs::batch_update {

class frmDetails;

// Sheafsend's main window: every author in a list that is edited locally, one author at a time
// in the details dialog, and sent to the server in one batch by Apply Changes. The connection
// is opened at load and closed at unload.
//
// Apply walks the table through a batch-optimistic recordset and writes, of each author the
// user edited, only the values the user changed since the list was loaded (or last applied):
// a change someone else made to any other value survives. The batch lands whole or not at
// all; a failed one is shown and leaves the list, and the user's edits, as they were. A
// connection the server lost connects anew at the next Apply, and closing the window with
// edits not yet sent asks first.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load handler; runs before the window is first shown. When the database
    // cannot be read it shows the provider's messages, leaves the list empty and disables
    // Apply Changes.
    void load();

    forms::ListView* penroll;
    QPushButton* cmdApply;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // An author's six values as the list shows them, in the order of its columns.
    using AuthorTexts = std::array<QString, 6>;

    void unload();
    bool mayClose();
    void penrollDblClick();
    void cmdApplyClick();
    // Apply: returns whether the batch was sent.
    bool applyChanges();
    int unsentAuthors() const;

    frmDetails& details();
    AuthorTexts itemTexts(int item) const;
    void ShowErrors(const sql::Error& error);
    void reportUnsent();

    ado::Connection mConnection;
    frmDetails* mDetails = nullptr;
    // The values each author the user edited had when the list was loaded or last applied:
    // what Apply compares the list with. An author not in it has not been edited since.
    QHash<QString, AuthorTexts> mBaseline;
    bool mApplying = false;
};

}  // namespace pubs::batch_update
