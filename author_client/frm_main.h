#pragma once

#include "author_component/c_author.h"
#include "platform/com/com_ptr.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace pubs::forms {
class ListView;
}

namespace pubs::author_client {

class frmDetails;

// Deskfront's main window: every author in a list, maintained only through Clerkhall's cAuthor,
// which the window creates at load and releases at unload. New and Edit collect an author's
// fields in the details dialog; after a successful call only the affected item changes, and a
// failed call shows "number - description", changes nothing and shows the dialog again with
// what was typed, for another try or Cancel. The component connects anew after the server
// lost its connection, so another try after a lost connection goes through.
//
// With no component (it could not be created, or its list could not be read) the list stays
// empty and New, Edit and Delete are disabled; Edit and Delete are also disabled while no item
// is selected.
class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load handler; runs before the window is first shown.
    void load();

    forms::ListView* penroll;
    QPushButton* cmdNew;
    QPushButton* cmdEdit;
    QPushButton* cmdDelete;
    QPushButton* cmdExit;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using AuthorCall = com::Status (clerkhall::_cAuthor::*)(com::ComString*, com::ComString*,
                                                            com::ComString*, com::ComString*,
                                                            com::ComString*, com::ComString*,
                                                            com::ComString*, com::ComString*,
                                                            com::VariantBool*);

    void unload();
    void cmdNewClick();
    void cmdEditClick();
    void cmdDeleteClick();
    void cmdExitClick();

    frmDetails& details();
    // The boxes in the order of the list's columns: the item's text, then sub-items 1 to 6.
    QList<QLineEdit*> itemBoxes() const;
    void prepareDetails(const QString& id, bool idLocked);
    bool showDetails(const QString& caption);
    // Shows the dialog until `call` takes its values, or the user leaves it; returns whether
    // the call succeeded.
    bool detailsTaken(const QString& caption, AuthorCall call);
    void callWithDetails(AuthorCall call);
    void setItemFromDetails(int item);
    // The error path of New, Edit and Delete: runs one call of the component and reports
    // whether it succeeded; a failure is shown and nothing else happens.
    bool succeeded(const std::function<void()>& call);
    void ShowError(com::Status number, const QString& description);
    void updateButtons();

    com::ComPtr<clerkhall::_cAuthor> mAuthor;
    frmDetails* mDetails = nullptr;
};

}  // namespace pubs::author_client
