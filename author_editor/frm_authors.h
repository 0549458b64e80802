#pragma once

#include "contracts/ado/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::ado {
class Field;
class Recordset;
}
namespace pubs::sql {
class Error;
}
namespace pubs::forms {
class ListView;
}

namespace pubs::author_editor {

// Quillbench's one window: the authors in a list above, the selected author in text boxes
// below, written back through a keyset recordset or, with "Use Execute" ticked, through one
// statement on the window's connection. The connection stays open from load to unload; one
// the server lost connects anew at the next command, and the command that met the loss says
// so and changes nothing, so it can be tried again.
//
// The buttons show the editor's state:
//
//   Viewing   Update disabled, Delete enabled    an author as the server holds it
//   Editing   Update enabled,  Delete enabled    edits not yet saved (mbDirty)
//   Adding    Update enabled,  Delete disabled   a new author not yet inserted (mbNewAuthor)
//
// Every change of a box, by the user or from code, marks the editor dirty; loading an author
// clears the mark after filling the boxes.
//
// An update writes only over the row as it was shown: when another user has changed or deleted
// it since, nothing is written and the conflict view shows the fields the user changed as they
// were shown, as typed and as stored now. Keep mine writes the edits over the stored row (the
// fields not edited take the stored values), again only while it holds what the view showed;
// Take theirs shows the stored row; Cancel keeps the edits in the boxes.
//
// Escape drops the edits not yet saved, or the new author not yet added, and shows the current
// author as the server holds it: the way back from a save that cannot succeed, since selecting
// another author tries that save first.
class frmAuthors : public QWidget {
    Q_OBJECT

public:
    explicit frmAuthors(QWidget* parent = nullptr);

    // The window's load handler; runs before the window is first shown.
    void load();

    // The editor's state, for those who watch it; only the handlers change it.
    bool dirty() const { return mbDirty; }
    bool newAuthor() const { return mbNewAuthor; }
    const QString& currentId() const { return msCurrentId; }

    forms::ListView* penroll;
    QLabel* lblId;
    QLineEdit* txtId;
    QLabel* lblFirstName;
    QLineEdit* txtFirstName;
    QLabel* lblLastName;
    QLineEdit* txtLastName;
    QLabel* lblAddress;
    QLineEdit* txtAddress;
    QLabel* lblCity;
    QLineEdit* txtCity;
    QLabel* lblState;
    QLineEdit* txtState;
    QLabel* lblZip;
    QLineEdit* txtZip;
    QLabel* lblPhone;
    QLineEdit* txtPhone;
    QCheckBox* chkContract;
    QPushButton* cmdNew;
    QPushButton* cmdUpdate;
    QPushButton* cmdDelete;
    QCheckBox* chkExecute;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape drops what has not been saved; see dropEdits().
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One text box, its label and the authors column it shows and writes, in the order the
    // boxes are filled, emptied and written.
    struct BoxColumn {
        QLabel* label;
        QLineEdit* box;
        QString column;
    };

    // Why an update wrote nothing: another user changed the author's row after it was shown, or
    // deleted it. `refusal` is the message of the refusal, in ShowErrors' lines.
    struct Conflict {
        QString refusal;
        std::optional<QVariantList> stored;  // the row as the server holds it now, in rowOf()'s order
    };

    void unload();
    void penrollItemClick(int item);
    void loadAuthor(int item);
    void cmdNewClick();
    void cmdUpdateClick();
    void cmdDeleteClick();

    void MarkDirty();
    bool SaveAuthor();
    void ShowErrors(const sql::Error& error);

    void insertByRecordset();
    void insertByStatement();
    std::optional<Conflict> updateByRecordset();
    std::optional<Conflict> updateByStatement();
    bool resolveConflict(const Conflict& conflict, bool byStatement);
    std::optional<QVariantList> readAuthor(const QString& id);
    // The current row of `authors` in the boxes' order, then the contract; as read, or with
    // UnderlyingValue the row as the server holds it now, beside the edit of a refused Update.
    QVariantList rowOf(const ado::Recordset& authors, QVariant (ado::Field::*value)() const) const;
    QVariantList boxValues() const;
    QString caption(int field) const;
    bool changedSinceShown(const QVariantList& row) const;
    QList<int> editedFields() const;
    void setField(int field, const QVariant& value);
    void deleteByRecordset();
    void deleteByStatement();
    void dropStaleItem(const QString& id, int keep);
    void afterInsert();
    void afterUpdate();
    void showNoAuthor();
    void setBoxesEnabled(bool enabled);
    void reselectCurrentItem();
    void dropEdits();

    QList<BoxColumn> boxColumns_;
    // The author's row as it was last read or written: the box columns, then contract as a
    // Boolean. An update writes only when the server still holds it.
    QVariantList shownRow_;
    // A save found the row changed by another user: the edits cannot be written over it, so a
    // selection loads the author without trying that save again.
    bool outdated_ = false;

    ado::Connection mConnection;
    bool mbDirty = false;
    bool mbNewAuthor = false;
    QString msCurrentId;
};

}  // namespace pubs::author_editor
