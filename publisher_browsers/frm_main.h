#pragma once

#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_resultset.h"
#include "publisher_browsers/publisher_window.h"

#include <QString>

#include <array>
#include <optional>

class QComboBox;
class QLineEdit;

namespace pubs::forms {
class ToolBar;
}

namespace pubs::publisher_browsers {

// What the boxes show, and so what saving means.
enum EditState : qint32 {
    esNone = 0,   // load has not yet shown a row
    esClean = 1,  // the current row, nothing to save
    esDirty = 2,  // the user changed a box while a stored row was shown
    esNew = 3,    // emptied for a new publisher, not yet stored
};

// The window of Inkhouse and Inkhall: the publishers one row at a time, through a keyset
// result set over the data source pubs. The boxes are not bound: the window copies values
// both ways. Every move saves first, so leaving a row never loses what was typed:
//
//   esDirty  Save   Edit, the changed columns only, Update          -> esClean
//   esNew    Save   AddNew, the columns typed, Update, Move 0       -> esClean
//   any      move   Save as above, move, show the row               -> esClean
//   any      New    Save as above, empty the boxes                  -> esNew
//
// A failed save or delete shows "number CR LF description" and keeps the state and the
// boxes, so the next save or move tries again; after a lost connection that try connects
// anew, and the result set goes on over it. A save refused because another user changed or
// deleted the row since it was shown shows that text in the conflict view, whose Keep mine
// writes the edit over the row as stored now, Take theirs shows the stored row (or the row
// before a deleted one), and Cancel keeps the edit. Escape, from any box, drops what was typed and
// shows the current row as the server holds it now: the way on from a save that cannot
// succeed, such as one over a row another user changed meanwhile. The two programs differ only in where the
// state codes come from: `stateCodesSource` is a statement (Inkhouse) or the name of a
// procedure (Inkhall).
class FMain : public PublisherWindow {
    Q_OBJECT

public:
    explicit FMain(const QString& stateCodesSource, QWidget* parent = nullptr);
    ~FMain() override;

    // The window's load handler; runs before the window is first shown.
    void load();

    EditState editState() const { return mEditState; }

    forms::ToolBar* tb;
    QLineEdit* txtID;
    QLineEdit* txtName;
    QLineEdit* txtCity;
    QComboBox* cboState;
    QLineEdit* txtCountry;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool resolveConflict(const QString& report) override;

private:
    void tbButtonClick(const QString& key);
    void mnuDataSaveClick();
    void mnuDataNewClick();
    void mnuDataDeleteClick();
    void MarkChanged();
    void UndoPublisher();

    void AddToolbarButtons();
    void OpenPublishers();
    void LoadStates();
    void ClosePublishers();
    void ShowPublisher();
    void StorePublisher();
    void ClearPublisher();
    void SavePublisher();
    void NewPublisher();
    void DeletePublisher();
    void MoveFirstPublisher();
    void MovePreviousPublisher();
    void MoveNextPublisher();
    void MoveLastPublisher();

    void setTexts(const std::array<QString, 5>& texts);
    void showState(const QString& code);
    // The boxes take typing only where it can be stored: a row shown, or a new publisher.
    void setEditable(bool editable);
    // With nothing to browse, the boxes and every data command are disabled.
    void setBrowsable(bool browsable);

    QAction* undo_;  // Escape
    QString stateCodesSource_;
    std::optional<rdo::rdoConnection> mConnection;
    std::optional<rdo::rdoResultset> mPublishers;
    EditState mEditState = esNone;
};

}  // namespace pubs::publisher_browsers
