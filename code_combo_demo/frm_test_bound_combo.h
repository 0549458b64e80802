#pragma once

#include "platform/forms/control_site.h"
#include "platform/forms/dao_data_control.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace pubs::forms {
struct StoredControl;
}

namespace pubs::code_combo_demo {

// Codepickdemo's window: the suspects of the desktop database CodeValues.mdb beside the
// program, on the data control dtaSuspects. Five text boxes show plain fields of Subject; four
// ctlBoundCombo controls, loaded by ProgID through the component runtime, show the coded ones
// and offer the code values of their code type.
//
// The window is made from its stored form (frm_test_bound_combo.form): its layout, the placed
// controls and their saved properties (each combo's code type and font among them), and which
// field each control is bound to. Load opens the database and hands it to the combos:
//
//   1. dtaSuspects' database name becomes the program's folder joined with CodeValues.mdb
//   2. dtaSuspects.Refresh: the database opens, the first suspect is shown
//   3.-6. objDatabase of usrEyeBound, usrHairBound, usrReligionBound, usrMarStatBound is set to
//      dtaSuspects.Database: each fills its list with the code values of its type
//
// A file that is missing, no database, or lacks a table or column gives a message naming it and
// what is wrong; the window stays, with nothing bound, and nothing is written. A file that
// cannot be written, or a Subject without a primary key, is browsed, and a message says so. A
// combo whose list cannot be read shows the error and the others go on.
class frmTestBoundCombo : public QWidget {
    Q_OBJECT

public:
    // Throws forms::StoredFormError for a damaged stored form, com::ComError when Codepick's
    // control cannot be created. `programFolder` is where CodeValues.mdb is looked for.
    explicit frmTestBoundCombo(QString programFolder = QCoreApplication::applicationDirPath(),
                               QWidget* parent = nullptr);
    ~frmTestBoundCombo() override;

    // The window's load handler; runs before the window is first shown.
    void Form_Load();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLineEdit* txtSuspectId;
    QLineEdit* txtLastName;
    QLineEdit* txtFirstName;
    QLineEdit* txtMiddleName;
    QLineEdit* txtAlias;
    forms::ControlSite* usrEyeBound;
    forms::ControlSite* usrHairBound;
    forms::ControlSite* usrReligionBound;
    forms::ControlSite* usrMarStatBound;
    forms::DaoDataControl* dtaSuspects;

private:
    QWidget* made(const forms::StoredControl& stored, const QString& name) const;
    void bind(const forms::StoredControl& stored, forms::DaoDataControl* source);

    QString programFolder_;
};

}  // namespace pubs::code_combo_demo
