#pragma once

#include "platform/forms/remote_data_control.h"
#include "publisher_browsers/publisher_window.h"

#include <QString>

class QLineEdit;

namespace pubs::rdo {
class rdoErrorList;
}
namespace pubs::sql {
struct ErrorRecord;
}

namespace pubs::publisher_browsers::inkbind {

// Inkbind's window: the publishers through a RemoteData control, rdc, and five text boxes bound
// to it. The control opens its rows as the window shows, moves between them with its own
// buttons and writes an edited row when it moves on; the window adds Save, New and Delete on
// the control's result set, a save of what is pending when it closes, and the reports of
// failures. It keeps no state of its own: what is current and what is being edited is the
// control's, read through its Resultset.
//
//   Save     EditMode 1, a row edited:   rdc saves the row from the bound boxes
//            EditMode 2, a row added:    Update, which takes the boxes' values
//            otherwise                   nothing
//   New      AddNew (what was typed into the shown row is dropped), the focus to txtID
//   Delete   Delete, MovePrevious, and MoveFirst when that passed the first row
//
// Save, Delete and the control's Error event report the remote error text, one line per
// message of rdoErrors; New and the close report the error message, number CR LF description.
// A save refused because another user changed or deleted the row since it was read (by Save, a
// move or the close) shows the conflict view of rdc, with the report as its first text.
class FMain : public PublisherWindow {
    Q_OBJECT

public:
    explicit FMain(QWidget* parent = nullptr);

    QLineEdit* txtID;
    QLineEdit* txtName;
    QLineEdit* txtCity;
    QLineEdit* txtState;
    QLineEdit* txtCountry;
    forms::RemoteDataControl* rdc;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool resolveConflict(const QString& report) override;

private:
    void mnuDataSaveClick();
    void mnuDataNewClick();
    void mnuDataDeleteClick();
    void rdcError(forms::RemoteDataControl::ErrorEvent& event);

    void SavePublisher();
    void AddPublisher();
    void DeletePublisher();
};

// The remote error text: for each message of `errors`, in their order, its number in decimal,
// ": ", its description and CR LF. With no message in the collection, the one line of `failure`,
// so a report is never an empty box.
QString remoteErrorText(const rdo::rdoErrorList& errors, const sql::ErrorRecord& failure);

}  // namespace pubs::publisher_browsers::inkbind
