#pragma once

#include "contracts/ado/connection.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::sql {
class Error;
}
namespace pubs::forms {
class ListView;
}

namespace pubs::author_editor {

// Quillbench's one window: the authors in a list above, the selected author in text boxes
// below, written back through a keyset recordset or, with "Use Execute" ticked, through one
// statement on the window's connection. The connection stays open from load to unload.
//
// The buttons show the editor's state:
//
//   Viewing   Update disabled, Delete enabled    an author as the server holds it
//   Editing   Update enabled,  Delete enabled    edits not yet saved (mbDirty)
//   Adding    Update enabled,  Delete disabled   a new author not yet inserted (mbNewAuthor)
//
// Every change of a box, by the user or from code, marks the editor dirty; loading an author
// clears the mark after filling the boxes.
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

private:
    // One text box and the authors column it shows and writes, in the order the boxes are
    // filled, emptied and written.
    struct BoxColumn {
        QLineEdit* box;
        QString column;
    };

    void unload();
    void penrollItemClick(int item);
    void cmdNewClick();
    void cmdUpdateClick();
    void cmdDeleteClick();

    void MarkDirty();
    bool SaveAuthor();
    void ShowErrors(const sql::Error& error);

    void insertByRecordset();
    void insertByStatement();
    void updateByRecordset();
    void updateByStatement();
    void deleteByRecordset();
    void deleteByStatement();
    void dropStaleItem(const QString& id, int keep);
    void afterInsert();
    void afterUpdate();
    void showNoAuthor();
    void setBoxesEnabled(bool enabled);
    void reselectCurrentItem();

    QList<BoxColumn> boxColumns_;

    ado::Connection mConnection;
    bool mbDirty = false;
    bool mbNewAuthor = false;
    QString msCurrentId;
};

}  // namespace pubs::author_editor
