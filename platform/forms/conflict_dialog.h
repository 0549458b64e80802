#pragma once

#include "platform/forms/conflict_rows.h"
#include "platform/forms/record_source.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QItemSelection;
class QLabel;
class QPushButton;
class QTableView;

namespace pubs::forms {

namespace detail {
class ConflictModel;
}

// The conflict view: what the suite's windows show where a save or a batch was refused because
// someone else changed or deleted a row since it was read, in place of the refusal's message
// box. The refusal's own text comes first, as the message box had it; below it a table with
// one line per field the user changed: the value when read, the user's value and the value now
// stored, or "(deleted)". Then:
//
//   Keep mine     the user's values are to be written over the row as it is stored now (the
//                 window writes them checked against the values shown, so a change that came
//                 meanwhile is refused again); it passes over a row that is gone
//   Take theirs   the stored values are to be shown, the user's edits of the row dropped
//   Cancel        nothing is written and the edits stay (Escape, the default button too: a
//                 stray Enter must neither overwrite nor drop anyone's work)
//
// For the rows of a batch (a `rowHeading` names them) each line names its row, and Keep mine and
// Take theirs decide for the rows selected in the table, all of them at first; a decided row
// stays in the table with its decision, and the dialog ends once every row is decided.
// Selecting one line of a row selects all of its lines, since a row is decided whole.
//
// Shown through execModal(), so a test answers it as a user would (testing/dialog_responder.h).
class ConflictDialog : public QDialog {
    Q_OBJECT

public:
    ConflictDialog(const QString& refusal, const QList<ConflictRow>& rows, const QString& rowHeading,
                   QWidget* parent = nullptr);
    ~ConflictDialog() override;

    // One resolution per row once the dialog was accepted.
    QList<Resolution> resolutions() const;

    QLabel* lblRefusal;
    QLabel* lblExplanation;
    QLabel* lblFields;
    QTableView* tblFields;
    QPushButton* cmdKeepMine;
    QPushButton* cmdTakeTheirs;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    // The rows the two buttons decide for: the selected ones among several, else the one.
    QList<int> chosenRows() const;
    void decide(Resolution resolution);
    void selectWholeRows(const QItemSelection& selected, const QItemSelection& deselected);
    void selectUndecidedRows();
    void followSelection();

    detail::ConflictModel* model_;
    bool selecting_ = false;
};

// Shows the conflict view for one refused row over `parent`: the decision, or none for Cancel.
std::optional<Resolution> resolveConflict(QWidget* parent, const QString& refusal, const ConflictRow& row);

// The same for the rows of a refused batch, named in a column headed `rowHeading`: one
// decision per row, in their order, or none for Cancel.
std::optional<QList<Resolution>> resolveConflicts(QWidget* parent, const QString& refusal,
                                                  const QList<ConflictRow>& rows, const QString& rowHeading);

// One field of a record source's rows as the conflict view names it.
struct ShownField {
    QString caption;
    QString field;
};

// The conflict view for the current row of `rows`, whose update() was refused because someone
// else changed or deleted the row since it was read, while the edit stays: each of `fields`
// that the edit changed, as read, as edited and as stored now. For Keep mine the edit is
// resynced to the row as stored and written by `write`; when that is refused because the row
// changed again meanwhile, the view comes back with the newest values. Returns the decision
// (Keep mine once written), or none for Cancel; Take theirs is the caller's to carry out, as
// the edit stays until then. Any other failure of the write is thrown.
std::optional<Resolution> resolveRowConflict(QWidget* parent, const QString& refusal, RecordSource& rows,
                                             const QList<ShownField>& fields, const std::function<void()>& write);

}  // namespace pubs::forms
