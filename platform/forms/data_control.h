#pragma once

#include "platform/forms/navigation.h"
#include "platform/forms/record_source.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

namespace pubs::com {
class PropertyBinding;
}
namespace pubs::sql {
class Error;
}

namespace pubs::forms {

class BoundControl;

// A data control: a navigation bar (First, Previous, Next and Last around its caption) over
// the rows of a record source, and the controls bound to the fields of its current row. It is
// the one binding mechanism of the suite; each data control of an object model derives from
// it and plugs its own rows in as a RecordSource (see remote_data_control.h):
//
//   auto* data = new DataControl(window);
//   data->setCaption(QStringLiteral("Publishers"));
//   data->bind(txtCity, QStringLiteral("city"));          // a text box
//   data->bind(&textBinding, QStringLiteral("EyeColor"));  // a placed control's property
//   data->setRecordSource(std::make_unique<MyRows>(...));  // the first row is shown
//
// What it does with them:
//
//   moving to a row        every bound control shows its field of the row (NULL as empty);
//                          with no current row they are empty and read-only
//   the user changes one   the row is marked edited: the record source starts an edit
//   moving on              a changed row (a bound control changed, or an edit begun) is
//                          written first: changed values into the row, then the update; a
//                          new row nothing was typed into is dropped by the move
//   saveRow()              the same write, asked for by the window
//
// A write that fails keeps the current row, the edit and what the controls show, so the next
// move or save tries again. Failures of the control's own work (a move, a write on a move,
// the start of an edit) are reported through reportError(), which a data control of an object
// model turns into its error event; saveRow() throws them to the window that asked.
//
// A record source that changes its rows on calls of the window's code, not the data
// control's, tells the data control with currentRowChanged() and rowAboutToBeWritten().
//
// The buttons are out of the tab order, so the window's own order of its boxes stands; the
// keys of setNavigationKey() press them from any control of the window.
class DataControl : public QWidget {
    Q_OBJECT

public:
    explicit DataControl(QWidget* parent = nullptr);
    ~DataControl() override;

    QString caption() const;
    void setCaption(const QString& caption);
    QToolButton* button(Navigation to) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Binds a control to `dataField` of the rows; the data control keeps the binding. A box
    // shows and edits the field as text; a property binding is the window's and must outlive
    // the data control's use of it.
    BoundControl* bind(QLineEdit* box, const QString& dataField);
    BoundControl* bind(com::PropertyBinding* property, const QString& dataField);
    BoundControl* bind(std::unique_ptr<BoundControl> control);

    // The rows; null while there are none (not yet opened, or closed). Setting them shows
    // their current row and raises recordSourceChanged().
    RecordSource* recordSource() const { return source_.get(); }
    void setRecordSource(std::unique_ptr<RecordSource> source);

    // What a button does: writes a changed row, moves (staying on the first or last row at an
    // end) and shows the row. Failures are reported, never thrown.
    void navigate(Navigation to);
    // Writes the current row with the bound controls' changed values, when there is something
    // to write: a changed bound control, or an edit or addition under way. Throws sql::Error.
    void saveRow();
    // Drops what the user changed in the current row and has not written (the Escape key, from
    // any control of the window): the way on from a write the database refuses, such as a row
    // another user changed meanwhile. The controls show the row as the database holds it.
    void cancelRow();
    // After a write of the current row was refused because someone else changed or deleted the
    // row since it was read (sql::status::kCantLocateRow), while its edit stays: shows the
    // conflict view over it, with `refusal`, the report of that failure, as its first text.
    //
    //   Keep mine     the edit is written over the row as it is stored now, and the view comes
    //                 back with the newest values as long as the row changes again first
    //   Take theirs   the edit is dropped and the row shown as stored now; a row that is gone
    //                 gives way to the row before it, as after a delete
    //   Cancel        the row, its edit and the controls stay as they are
    //
    // Returns false, and does nothing, when no edit of the row stands refused, for the caller to
    // report the failure as any other.
    bool resolveConflict(const QString& refusal);
    // Whether a bound control was changed since the row was shown or written.
    bool isRowChanged() const;
    // The controls bound so far, in the order they were bound.
    const std::vector<BoundControl*>& boundControls() const { return bound_; }

    // For record sources: the current row, or what it holds, changed on a call the data
    // control did not make (the window's code moved, added, deleted or wrote a row); the bound
    // controls show what is current now. Never throws.
    void currentRowChanged();
    // For record sources: the row being edited or added is about to be written on a call the
    // data control did not make; the bound controls' changed values go into it first. A
    // failure throws, and the write must not go on.
    void rowAboutToBeWritten();

Q_SIGNALS:
    void recordSourceChanged();

protected:
    // Reports a failure of the control's own work; without an override, in the error message
    // (number, CR LF, description).
    virtual void reportError(const sql::Error& error);
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRow();
    void writeRow();
    void storeChangedValues();
    void boundControlChanged();

    QLabel* caption_;
    std::array<QAction*, kNavigations.size()> moves_{};
    std::array<QToolButton*, kNavigations.size()> buttons_{};
    QAction* cancel_;
    std::vector<BoundControl*> bound_;  // children of the data control
    std::unique_ptr<RecordSource> source_;
    // The data control is driving its record source itself: the source's notices of the
    // change are its own and it follows them up when done.
    bool driving_ = false;
};

}  // namespace pubs::forms
