#include "publisher_browsers/frm_main.h"

#include "contracts/rdo/rdo_engine.h"
#include "platform/forms/combo_boxes.h"
#include "platform/forms/conflict_dialog.h"
#include "platform/forms/item_views.h"
#include "platform/forms/layout.h"
#include "platform/forms/navigation.h"
#include "platform/forms/resultset_rows.h"
#include "platform/forms/tool_bar.h"
#include "platform/forms/twips.h"

#include <QCloseEvent>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace pubs::publisher_browsers {

namespace {

const QString kSelectPublishers =
    QStringLiteral("SELECT pub_id, pub_name, city, state, country FROM publishers");
// The columns the boxes show, in the order they are filled, emptied and stored.
const std::array<QString, 5> kColumns = {QStringLiteral("pub_id"), QStringLiteral("pub_name"),
                                         QStringLiteral("city"), QStringLiteral("state"),
                                         QStringLiteral("country")};
const QString kStateCode = QStringLiteral("StateCode");

const QString kFirst = QStringLiteral("First");
const QString kPrevious = QStringLiteral("Previous");
const QString kNext = QStringLiteral("Next");
const QString kLast = QStringLiteral("Last");

}  // namespace

FMain::FMain(const QString& stateCodesSource, QWidget* parent)
    : PublisherWindow(parent),
      tb(new forms::ToolBar(centralWidget())),
      txtID(new QLineEdit(centralWidget())),
      txtName(new QLineEdit(centralWidget())),
      txtCity(new QLineEdit(centralWidget())),
      cboState(new QComboBox(centralWidget())),
      txtCountry(new QLineEdit(centralWidget())),
      undo_(new QAction(tr("Undo the changes to this publisher"), this)),
      stateCodesSource_(stateCodesSource) {
    // The client area in twips, in tab order. The tool bar is docked at the top edge: it keeps
    // the width of the window. The name and the city grow with the window; state and country
    // keep to its right edge.
    const forms::Placement layout[] = {
        {tb, "tb", 0, 0, 6165, 420, forms::kGrowsRight},
        {lbl[0], "lbl(0)", 180, 630, 1095, 195},
        {txtID, "txtID", 180, 900, 1095, 315},
        {lbl[1], "lbl(1)", 180, 1440, 1095, 195},
        {txtName, "txtName", 180, 1710, 2445, 315, forms::kGrowsRight},
        {lbl[2], "lbl(2)", 180, 2160, 1095, 195},
        {txtCity, "txtCity", 180, 2430, 2445, 315, forms::kGrowsRight},
        {lbl[3], "lbl(3)", 2790, 2160, 825, 195, forms::kFollowsRight},
        {cboState, "cboState", 2790, 2430, 825, 315, forms::kFollowsRight},
        {lbl[4], "lbl(4)", 3780, 2160, 1095, 195, forms::kFollowsRight},
        {txtCountry, "txtCountry", 3780, 2430, 1095, 315, forms::kFollowsRight},
    };
    // Editable before the tab order is set, so its text box takes the combo box's place in it.
    cboState->setEditable(true);
    forms::layOutWindow(centralWidget(), 6165, 2955, layout, forms::WindowSizing::Sizable);
    forms::placeWindowTwips(this, 1620, 2580);
    tb->setAccessibleName(tr("Navigation"));

    forms::labelBox(lbl[0], txtID);
    forms::labelBox(lbl[1], txtName);
    forms::labelBox(lbl[2], txtCity);
    forms::labelBox(lbl[3], cboState);
    forms::labelBox(lbl[4], txtCountry);
    // Editable text with a drop-down list in the order the codes came; a typed code is kept as
    // typed and never added to the list.
    cboState->setInsertPolicy(QComboBox::NoInsert);
    cboState->setCompleter(nullptr);
    forms::announceCurrentItemOnFocus(*cboState->view());

    // textChanged and editTextChanged come for changes from code too; the procedures that
    // fill the boxes set the edit state afterwards.
    for (QLineEdit* box : {txtID, txtName, txtCity, txtCountry})
        connect(box, &QLineEdit::textChanged, this, &FMain::MarkChanged);
    connect(cboState, &QComboBox::editTextChanged, this, &FMain::MarkChanged);
    connect(cboState, &QComboBox::activated, this, &FMain::MarkChanged);
    connect(tb, &forms::ToolBar::buttonClick, this, &FMain::tbButtonClick);
    connect(mnuDataSave, &QAction::triggered, this, &FMain::mnuDataSaveClick);
    connect(mnuDataNew, &QAction::triggered, this, &FMain::mnuDataNewClick);
    connect(mnuDataDelete, &QAction::triggered, this, &FMain::mnuDataDeleteClick);
    undo_->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(undo_);
    connect(undo_, &QAction::triggered, this, [this] { attempt([&] { UndoPublisher(); }); });
}

FMain::~FMain() = default;

void FMain::load() {
    const bool opened = attempt([&] {
        AddToolbarButtons();
        OpenPublishers();
        LoadStates();
    });
    if (!opened && !mPublishers) {
        // Nothing to browse: the connection is of no use without the result set.
        mConnection.reset();
        setBrowsable(false);
    }
}

void FMain::closeEvent(QCloseEvent* event) {
    // A failed save is shown and the closing steps are skipped; the window closes all the
    // same, and what was not saved goes with the connection.
    attempt([&] {
        SavePublisher();
        ClosePublishers();
    });
    event->accept();
}

void FMain::tbButtonClick(const QString& key) {
    // The buttons have no error path of their own: a failed save or move is shown as the
    // menu commands show theirs, and the edit state stays as it was.
    attempt([&] {
        if (key == kFirst)
            MoveFirstPublisher();
        else if (key == kPrevious)
            MovePreviousPublisher();
        else if (key == kNext)
            MoveNextPublisher();
        else if (key == kLast)
            MoveLastPublisher();
    });
}

// The edit stays in the result set after a refused Update, with the row as it is stored now
// beside it: the view shows the boxes' columns that the edit changed.
bool FMain::resolveConflict(const QString& report) {
    if (!mPublishers || mPublishers->EditMode() != rdo::rdEditInProgress)
        return false;
    forms::ResultsetRows rows(*mPublishers);
    QList<forms::ShownField> fields;
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        fields.append({lbl[i]->text(), kColumns[i]});
    const bool gone = rows.storedRowGone();
    attempt([&] {
        const std::optional<forms::Resolution> decided =
            forms::resolveRowConflict(this, report, rows, fields, [&] { mPublishers->Update(); });
        if (decided == forms::Resolution::KeepMine) {
            // The row holds the edit and, in the other columns, the other user's values, which
            // the boxes show, so that the next save does not write the old ones back.
            ShowPublisher();
            mEditState = esClean;
        } else if (decided == forms::Resolution::TakeTheirs && gone) {
            mPublishers->CancelUpdate();
            mEditState = esClean;
            MovePreviousPublisher();  // as after a delete
        } else if (decided == forms::Resolution::TakeTheirs) {
            UndoPublisher();
        }
    });
    return true;
}

void FMain::mnuDataSaveClick() {
    attempt([&] { SavePublisher(); });
}

void FMain::mnuDataNewClick() {
    attempt([&] { NewPublisher(); });
}

void FMain::mnuDataDeleteClick() {
    attempt([&] { DeletePublisher(); });
}

void FMain::MarkChanged() {
    if (mEditState == esClean)
        mEditState = esDirty;
}

// What was typed goes, an addition that a failed save left with it, and the current row is
// read again: another user's change, which the save may have run into, shows. The state is
// clean before the row is read, so when it cannot be (another user deleted it) the next move
// writes nothing and passes over it.
void FMain::UndoPublisher() {
    if (mEditState != esDirty && mEditState != esNew)
        return;
    if (mPublishers->EditMode() != rdo::rdEditNone)
        mPublishers->CancelUpdate();
    mEditState = esClean;
    if (!mPublishers->BOF() && !mPublishers->Eof())
        mPublishers->Move(0);
    ShowPublisher();
    mEditState = esClean;
}

// Not in the tab order, as the buttons were not: keys reach them from any box.
void FMain::AddToolbarButtons() {
    for (const forms::Navigation to : forms::kNavigations) {
        forms::setNavigationKey(
            tb->addButton(forms::navigationKey(to), forms::navigationCaption(to)), to);
    }
}

void FMain::OpenPublishers() {
    mConnection = rdo::engine().rdoEnvironments(0).OpenConnection(QStringLiteral("pubs"));
    mPublishers = mConnection->OpenResultset(kSelectPublishers, rdo::rdOpenKeyset, rdo::rdConcurValues);
    ShowPublisher();
    mEditState = esClean;
}

void FMain::LoadStates() {
    rdo::rdoResultset states =
        mConnection->OpenResultset(stateCodesSource_, rdo::rdOpenForwardOnly, rdo::rdConcurReadOnly,
                                   rdo::rdExecDirect);
    // Adding the first item to an editable combo box would put it into the text, which shows
    // the publisher's state: the text is kept, and no change is reported for the fill.
    const QSignalBlocker quiet(cboState);
    const QString shown = cboState->currentText();
    while (!states.Eof()) {
        cboState->addItem(states.rdoColumns(kStateCode).Value().toString());
        showState(shown);
        states.MoveNext();
    }
    states.Close();
}

// The list's entry for the code shown is the current one, or none is: the arrow keys go on
// from the state shown, not from one shown before.
void FMain::showState(const QString& code) {
    cboState->setCurrentIndex(cboState->findText(code));
    cboState->setEditText(code);
}

void FMain::ClosePublishers() {
    if (mPublishers) {
        mPublishers->Close();
        mPublishers.reset();
    }
    if (mConnection) {
        mConnection->Close();
        mConnection.reset();
    }
}

// With no current row (an empty table, or every row deleted) the boxes are empty, and
// read-only until New: an edit would have no row to go to, and every save, move and New
// would fail on it.
void FMain::ShowPublisher() {
    const bool rowShown = !mPublishers->BOF() && !mPublishers->Eof();
    setEditable(rowShown);
    if (!rowShown) {
        ClearPublisher();
        return;
    }
    std::array<QString, 5> texts;
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        texts[i] = mPublishers->rdoColumns(kColumns[i]).Value().toString();
    setTexts(texts);
}

void FMain::ClearPublisher() {
    setTexts({});
}

void FMain::setTexts(const std::array<QString, 5>& texts) {
    txtID->setText(texts[0]);
    txtName->setText(texts[1]);
    txtCity->setText(texts[2]);
    showState(texts[3]);
    txtCountry->setText(texts[4]);
}

// Only the columns whose text changed are set. A Null value, or a column a new row has not
// yet set, reads as an empty text.
void FMain::StorePublisher() {
    const std::array<QString, 5> texts = {txtID->text(), txtName->text(), txtCity->text(),
                                          cboState->currentText(), txtCountry->text()};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        rdo::rdoColumn column = mPublishers->rdoColumns(kColumns[i]);
        if (texts[i] != column.Value().toString())
            column.SetValue(texts[i]);
    }
}

void FMain::SavePublisher() {
    switch (mEditState) {
    case esDirty:
        mPublishers->Edit();
        StorePublisher();
        mPublishers->Update();
        mEditState = esClean;
        break;
    case esNew:
        mPublishers->AddNew();
        StorePublisher();
        mPublishers->Update();
        mEditState = esClean;
        // The new row is the current row now, so the next save writes to the row shown.
        mPublishers->Move(0);
        break;
    case esClean:
    case esNone:
        break;
    }
}

void FMain::NewPublisher() {
    SavePublisher();
    ClearPublisher();
    setEditable(true);
    mEditState = esNew;
}

// Only the stored row that is shown is ever removed, and its edits go with it. A new
// publisher not yet stored is dropped, and so is what was typed while no row was shown (an
// empty table): the current row, if any, is shown again.
void FMain::DeletePublisher() {
    if (mEditState == esNone)
        return;
    const bool rowShown = mEditState != esNew && !mPublishers->BOF() && !mPublishers->Eof();
    if (!rowShown) {
        if (mPublishers->EditMode() != rdo::rdEditNone)
            mPublishers->CancelUpdate();  // an add that a failed save left behind
        ShowPublisher();
        mEditState = esClean;
        return;
    }
    mPublishers->Delete();
    mEditState = esClean;
    MovePreviousPublisher();
}

// A move past an end where the result set already stands (an empty one) does nothing, so the
// navigation stays harmless on an empty table.
void FMain::MoveFirstPublisher() {
    SavePublisher();
    mPublishers->MoveFirst();
    ShowPublisher();
    mEditState = esClean;
}

void FMain::MovePreviousPublisher() {
    SavePublisher();
    if (!mPublishers->BOF())
        mPublishers->MovePrevious();
    if (mPublishers->BOF())
        mPublishers->MoveFirst();
    ShowPublisher();
    mEditState = esClean;
}

void FMain::MoveNextPublisher() {
    SavePublisher();
    if (!mPublishers->Eof())
        mPublishers->MoveNext();
    if (mPublishers->Eof())
        mPublishers->MoveLast();
    ShowPublisher();
    mEditState = esClean;
}

void FMain::MoveLastPublisher() {
    SavePublisher();
    mPublishers->MoveLast();
    ShowPublisher();
    mEditState = esClean;
}

void FMain::setEditable(bool editable) {
    for (QLineEdit* box : {txtID, txtName, txtCity, txtCountry})
        box->setReadOnly(!editable);
    forms::setReadOnly(*cboState, !editable);
}

void FMain::setBrowsable(bool browsable) {
    for (QWidget* box : {static_cast<QWidget*>(txtID), static_cast<QWidget*>(txtName),
                         static_cast<QWidget*>(txtCity), static_cast<QWidget*>(cboState),
                         static_cast<QWidget*>(txtCountry)})
        box->setEnabled(browsable);
    QList<QAction*> commands = tb->actions();
    commands << mnuDataSave << mnuDataNew << mnuDataDelete << undo_;
    for (QAction* command : commands)
        command->setEnabled(browsable);
}

}  // namespace pubs::publisher_browsers
