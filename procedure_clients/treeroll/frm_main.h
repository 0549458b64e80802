#pragma once

#include "contracts/ado/connection.h"

#include <QWidget>

class QRadioButton;

namespace pubs::forms {
class TreeView;
}

namespace pubs::treeroll {

// Treeroll's one window: the rows of one of two stored procedures as a two-level tree, every
// title with its authors or every author with his or her titles. Each choice of an option
// button runs its procedure again and rebuilds the tree. The connection stays open from load
// to unload.
//
// A group is one run of adjacent rows with the same title (or author's name): the window
// sorts nothing and never looks back at earlier groups, so a group that comes again after
// another, or a member that comes twice in one group, gives a key the tree refuses. That, and
// a server or procedure that fails, is reported in a message box; the tree keeps the nodes
// added until then and the window stays usable. A procedure that could not run at all (a lost
// connection, which connects anew at the next choice) leaves the tree as it was, and the
// option on the arrangement it shows. A connection that cannot be opened at load leaves the
// tree empty and the options disabled.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);

    // The window's load handler; runs before the window is first shown.
    void load();

    QRadioButton* optTitleAuthor;
    QRadioButton* optAuthorTitle;
    forms::TreeView* treeResults;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void unload();
    void optionToggled(bool checked);
    void FillTree();
    void showShownArrangement();
    void showTreeError(int number, const char* description, const QString& what);

    ado::Connection mConnection;
    QRadioButton* mShown = nullptr;  // the option whose procedure's rows the tree shows
};

}  // namespace pubs::treeroll
