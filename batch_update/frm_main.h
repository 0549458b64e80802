#pragma once

#include "contracts/ado/connection.h"
#include "platform/sql/error.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <optional>

class QPushButton;

namespace pubs::ado {
class Recordset;
}
namespace pubs::forms {
class ListView;
}

namespace pubs::batch_update {

class frmDetails;

// Sheafsend's main window: every author in a list that is edited locally, one author at a time
// in the details dialog, and sent to the server in one batch by Apply Changes. The connection
// is opened at load and closed at unload.
//
// Apply reads the authors the user edited through a batch-optimistic recordset, by their keys
// (the whole table when they are very many), and writes, of each, only the values the user
// changed since the list was loaded (or last applied): a change someone else made to any
// other value survives. Where someone else changed one of those same values, or deleted the
// author, nothing is sent and the conflict view lists those authors; the batch goes again with
// what the user decided for each, Keep mine written over the values shown, Take theirs taken
// into the list. The batch lands whole or not at all; a failed one is shown and leaves the
// list, and the user's edits, as they were. A connection the server lost connects anew at the
// next Apply, and closing the window with edits not yet sent asks first.
class frmMain : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMostKeysRead = 2000;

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
    // An edited author whose values the batch cannot send: someone else changed a value the user
    // changed since it was read, or deleted the author.
    struct AuthorConflict {
        QString key;
        std::optional<AuthorTexts> stored;  // as the table holds it now; none when it is gone
    };
    // What one walk of the table came to.
    struct Batch {
        QList<AuthorConflict> conflicts;  // when any, nothing was sent
        QStringList sent;                 // the edited authors the batch wrote
        std::optional<sql::Error> failure;
    };

    void unload();
    bool mayClose();
    void penrollDblClick();
    void cmdApplyClick();
    // Apply: returns whether the batch was sent.
    bool applyChanges();
    Batch sendBatch();
    bool resolveConflicts(const QList<AuthorConflict>& conflicts);
    // Opens `authors` over the authors with these keys: read by their keys, so that Apply's
    // work follows the edits and not the size of the table, up to kMostKeysRead of them (SQL
    // Server takes 2,100 parameters at most); over the whole table past that.
    void openEditedAuthors(ado::Recordset& authors, const QStringList& keys);
    int unsentAuthors() const;
    QList<int> editedColumns(const QString& key) const;

    frmDetails& details();
    AuthorTexts itemTexts(int item) const;
    void setItemTexts(int item, const AuthorTexts& texts);
    void ShowErrors(const sql::Error& error);

    ado::Connection mConnection;
    frmDetails* mDetails = nullptr;
    // The values each author the user edited had when the list was loaded or last applied:
    // what Apply compares the list with. An author not in it has not been edited since.
    QHash<QString, AuthorTexts> mBaseline;
    bool mApplying = false;
};

}  // namespace pubs::batch_update
