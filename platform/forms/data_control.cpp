/*
 * Shows the current row of a record source in bound controls, and writes the user's changes back
 * before moving off that row. The first change reported by a control opens an edit on the source;
 * writeRow() later stores the changed values and updates the source, and showRow() refills the
 * controls. driving_ is set while this code itself works the source, so the handlers for outside
 * moves and writes stay quiet meanwhile. Without a source the controls are empty and read-only.
 * Database errors end in reportError(), except that saveRow() lets a failed write through to its
 * caller.
 */
#include "platform/forms/data_control.h"

#include "platform/forms/bound_control.h"
#include "platform/forms/conflict_dialog.h"
#include "platform/forms/detail/navigation_icon.h"
#include "platform/forms/error_message.h"
#include "platform/forms/message_boxes.h"
#include "platform/sql/error.h"

#include <QAction>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace pubs::forms {

DataControl::DataControl(QWidget* parent)
    : QWidget(parent), caption_(new QLabel(this)), cancel_(new QAction(tr("Undo the changes to this row"), this)) {
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    for (std::size_t i = 0; i < kNavigations.size(); ++i) {
        const Navigation to = kNavigations[i];
        auto* move = new QAction(detail::navigationIcon(to), navigationCaption(to), this);
        setNavigationKey(move, to);
        // Stays off until showRow() finds rows to move to. The button follows its default action,
        // so only the action is ever switched.
        move->setEnabled(false);
        addAction(move);  // its key works wherever the focus is in the window
        connect(move, &QAction::triggered, this, [this, to] { navigate(to); });
        auto* button = new QToolButton(this);
        button->setDefaultAction(move);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // A click must not take the focus out of the field being edited.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(move->text());
        // button() uses the Navigation value as the index here, so kNavigations has to list the
        // moves in the order of their enum values.
        moves_[i] = move;
        buttons_[i] = button;
    }
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_->setEnabled(false);
    addAction(cancel_);
    connect(cancel_, &QAction::triggered, this, &DataControl::cancelRow);
}

DataControl::~DataControl() {
    // The rows go first: a record source may still call back while it lets go of its object.
    source_.reset();
}

QString DataControl::caption() const {
    return caption_->text();
}

void DataControl::setCaption(const QString& caption) {
    caption_->setText(caption);
    setAccessibleName(caption);
}

QToolButton* DataControl::button(Navigation to) const {
    return buttons_[std::size_t(to)];
}

BoundControl* DataControl::bind(QLineEdit* box, const QString& dataField) {
    return bind(std::make_unique<BoundTextBox>(box, dataField));
}

BoundControl* DataControl::bind(com::PropertyBinding* property, const QString& dataField) {
    return bind(std::make_unique<BoundProperty>(property, dataField));
}

// Ownership passes to Qt: this widget becomes the parent and bound_ keeps plain pointers. The row
// is shown again at once, so a control bound after the source was set is filled too.
BoundControl* DataControl::bind(std::unique_ptr<BoundControl> control) {
    BoundControl* bound = control.release();
    bound->setParent(this);
    bound_.push_back(bound);
    connect(bound, &BoundControl::changed, this, &DataControl::boundControlChanged);
    showRow();
    return bound;
}

// Null closes the control. Nothing is written here: a caller that wants pending changes kept calls
// saveRow() first, as DaoDataControl does when its window closes.
void DataControl::setRecordSource(std::unique_ptr<RecordSource> source) {
    source_ = std::move(source);
    cancel_->setEnabled(source_ != nullptr);
    showRow();
    Q_EMIT recordSourceChanged();
}

void DataControl::navigate(Navigation to) {
    if (!source_)
        return;
    // Held to the end of the function and restored on each return, so notifications from the write
    // and the move don't reload the controls halfway.
    const QScopedValueRollback driving(driving_, true);
    try {
        // An open edit is written even with no control changed, which ends it before the move. A
        // new row nobody has typed in is not written.
        if (isRowChanged() || source_->editMode() == RowEditMode::Editing)
            writeRow();
    } catch (const sql::Error& error) {
        reportError(error);  // the row, its edit and the controls stay as they are
        return;
    }
    try {
        switch (to) {
        case Navigation::First:
            source_->moveFirst();
            break;
        // Stepping back from the first row lands before it, where there is nothing to show;
        // atStart() then turns true and moveFirst() returns to it. Next does the same at the other
        // end: from row 3 of 3, moveNext() runs past the end and moveLast() comes back to row 3.
        case Navigation::Previous:
            if (!source_->atStart())
                source_->movePrevious();
            if (source_->atStart())
                source_->moveFirst();
            break;
        case Navigation::Next:
            if (!source_->atEnd())
                source_->moveNext();
            if (source_->atEnd())
                source_->moveLast();
            break;
        case Navigation::Last:
            source_->moveLast();
            break;
        }
    } catch (const sql::Error& error) {
        reportError(error);
    }
    showRow();
}

// Unlike a move, this also writes a new row in which no control was changed. A failed write throws
// before showRow(), so the typed values stay in the controls.
void DataControl::saveRow() {
    if (!source_ || (!isRowChanged() && source_->editMode() == RowEditMode::None))
        return;
    {
        const QScopedValueRollback driving(driving_, true);
        writeRow();
    }
    showRow();
}

void DataControl::cancelRow() {
    if (!source_)
        return;
    {
        const QScopedValueRollback driving(driving_, true);
        try {
            if (source_->editMode() != RowEditMode::None)
                source_->cancelUpdate();
        } catch (const sql::Error& error) {
            reportError(error);
        }
    }
    // Runs even when no edit was open or the cancel failed, so the controls go back to what the
    // source holds.
    showRow();
}

// True means the user has had an answer, Cancel included; false leaves the caller to show its own
// message. Only an open edit of an existing row qualifies, not an addition.
bool DataControl::resolveConflict(const QString& refusal) {
    if (!source_ || source_->editMode() != RowEditMode::Editing)
        return false;
    QList<ShownField> fields;
    for (const BoundControl* control : bound_)
        fields.append({control->caption(), control->dataField()});
    // Asked while the edit is still open, since cancelRow() ends it before the answer is needed.
    const bool gone = source_->storedRowGone();
    std::optional<Resolution> decided;
    try {
        const QScopedValueRollback driving(driving_, true);
        decided = resolveRowConflict(this, refusal, *source_, fields, [this] { writeRow(); });
    } catch (const sql::Error& error) {
        reportError(error);  // the row and its edit stay
        return true;
    }
    if (decided == Resolution::TakeTheirs) {
        cancelRow();
        // A deleted row has nothing to show, so the control steps to the one before it.
        if (gone)
            navigate(Navigation::Previous);
    } else if (decided == Resolution::KeepMine) {
        showRow();
    }
    return true;
}

bool DataControl::isRowChanged() const {
    return std::any_of(bound_.begin(), bound_.end(), [](const BoundControl* c) { return c->isChanged(); });
}

// Moves made by this control end in showRow() anyway; reloading during them could overwrite typed
// values not yet stored.
void DataControl::currentRowChanged() {
    if (!driving_)
        showRow();
}

// For a write started outside this control: typed values reach the row just before it goes. In a
// write of its own, writeRow() has already stored them.
void DataControl::rowAboutToBeWritten() {
    if (!driving_ && source_)
        storeChangedValues();
}

void DataControl::reportError(const sql::Error& error) {
    const QString message = errorMessage(error);
    if (error.first().number != sql::status::kCantLocateRow || !resolveConflict(message))
        showMessage(this, message);
}

QSize DataControl::sizeHint() const {
    const int side = buttons_[0]->sizeHint().height();
    return {4 * side + caption_->sizeHint().width(), side};
}

// The least that shows the caption whole: as high as it, and wide enough for it between the
// four square buttons.
QSize DataControl::minimumSizeHint() const {
    const QSize caption = caption_->sizeHint();
    return {4 * caption.height() + caption.width(), caption.height()};
}

// Square buttons at either end, the caption between them; the arrows grow with the bar.
void DataControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = qMin(height(), width() / 4);
    // At 200 by 24, side is 24 and the arrow 18; the buttons start at 0, 24, 152 and 176, and the
    // caption gets the 104 between. At 80 wide, side drops to 20 and the caption has no width
    // left.
    const int arrow = side * 3 / 4;
    const int lefts[] = {0, side, width() - 2 * side, width() - side};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setGeometry(lefts[i], 0, side, height());
        buttons_[i]->setIconSize(QSize(arrow, arrow));
    }
    caption_->setGeometry(2 * side, 0, width() - 4 * side, height());
}

// Reads every field before showing any, so a failure never leaves the controls showing parts
// of two rows.
void DataControl::showRow() {
    std::vector<QVariant> values(bound_.size());
    bool onRow = false;
    bool editable = false;
    // Both ends at once, and nothing being added: there are no rows to move to.
    const bool anyRows = source_ && (source_->editMode() == RowEditMode::Adding ||
                                     !(source_->atStart() && source_->atEnd()));
    for (QAction* move : moves_)
        move->setEnabled(anyRows);
    if (source_) {
        try {
            if (source_->editMode() == RowEditMode::Adding || (!source_->atStart() && !source_->atEnd())) {
                for (std::size_t i = 0; i < bound_.size(); ++i)
                    values[i] = source_->value(bound_[i]->dataField());
                // Reached only after every field was read; a failure before this leaves all
                // controls blank and read-only.
                onRow = true;
                editable = source_->updatable();
            }
        } catch (const sql::Error& error) {
            // A row just deleted has no values until the next move: the controls show none.
            if (error.first().number != sql::status::kNoCurrentRecord)
                reportError(error);
        }
    }
    std::optional<sql::Error> refused;
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        try {
            bound_[i]->setValue(onRow ? values[i] : QVariant());
        } catch (const sql::Error& error) {
            // Only the first refusal is kept, and it is reported after the loop, once every
            // control is up to date.
            if (!refused)
                refused = error;  // the other controls still show their fields
        }
        bound_[i]->setEditable(editable);
    }
    if (refused)
        reportError(*refused);
}

// Starts the edit the object model needs, unless one (or an addition) is under way.
void DataControl::writeRow() {
    if (source_->editMode() == RowEditMode::None)
        source_->edit();
    // Values can be stored only once an edit is open. The changed marks are cleared after update()
    // succeeds; a refusal throws past that, so the next try stores the same values again.
    storeChangedValues();
    source_->update();
    for (BoundControl* control : bound_)
        control->clearChanged();
}

void DataControl::storeChangedValues() {
    for (BoundControl* control : bound_)
        if (control->isChanged())
            source_->setValue(control->dataField(), control->value());
}

void DataControl::boundControlChanged() {
    if (driving_ || !source_)
        return;
    try {
        if (source_->editMode() == RowEditMode::None) {
            // Keeps a row notification raised by edit() from reloading the controls over the text
            // just typed. Later changes find the edit open and do nothing here.
            const QScopedValueRollback driving(driving_, true);
            source_->edit();
        }
    } catch (const sql::Error& error) {
        reportError(error);
    }
}

}  // namespace pubs::forms
