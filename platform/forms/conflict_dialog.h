#pragma once

#include "platform/forms/conflict_rows.h"

#include <QDialog>
#include <QList>
#include <QString>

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
// Among several rows (a batch) each line names its row, and Keep mine and Take theirs decide for
// the rows selected in the table, all of them at first; a decided row stays in the table with
// its decision, and the dialog ends once every row is decided. Selecting one line of a row
// selects all of its lines, since a row is decided whole.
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

private:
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

}  // namespace pubs::forms
