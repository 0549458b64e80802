/*
 * Asks the user what to do with rows that someone else changed or deleted, and returns a
 * Resolution per row, or nothing on Cancel. resolveRowConflict() builds one row from a
 * RecordSource and repeats the question while the write keeps failing on a changed row; it goes
 * through resolveConflict() to resolveConflicts(), which runs the dialog. In the dialog a row may
 * take several table lines, so selection is counted in lines and decisions in rows, with
 * rowOfLine() between them. The model holds the decisions; the buttons follow the undecided rows
 * among those chosen, and the dialog accepts itself once no row is left undecided.
 */
#include "platform/forms/conflict_dialog.h"

#include "platform/forms/detail/conflict_model.h"
#include "platform/forms/item_views.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <set>

namespace pubs::forms {

namespace {

// `batch` is true when the caller gave a row heading. Without one the text depends on the first
// row alone, as resolveConflict() passes just one.
QString explanation(const QList<ConflictRow>& rows, bool batch) {
    if (batch)
        return ConflictDialog::tr(
            "Someone else changed or deleted each of these since it was read. Keep mine and Take "
            "theirs decide for what is selected in the table, at first everything; select one to "
            "decide it alone. Keep mine passes over what was deleted. Nothing is written before "
            "everything is decided.");
    if (!rows.isEmpty() && rows.front().gone)
        return ConflictDialog::tr(
            "Someone else deleted this since it was read, so there is nothing stored to write your "
            "values over. Take theirs drops your changes; Cancel writes nothing and keeps them.");
    return ConflictDialog::tr(
        "Someone else changed this since it was read. Keep mine writes your values over the ones "
        "stored now; Take theirs shows the stored values and drops your changes; Cancel writes "
        "nothing and keeps your changes.");
}

}  // namespace

ConflictDialog::ConflictDialog(const QString& refusal, const QList<ConflictRow>& rows,
                               const QString& rowHeading, QWidget* parent)
    : QDialog(parent),
      lblRefusal(new QLabel(this)),
      lblExplanation(new QLabel(explanation(rows, !rowHeading.isEmpty()), this)),
      lblFields(new QLabel(tr("&Values:"), this)),
      tblFields(new QTableView(this)),
      cmdKeepMine(new QPushButton(tr("&Keep mine"), this)),
      cmdTakeTheirs(new QPushButton(tr("&Take theirs"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this)),
      model_(new detail::ConflictModel(rows, rowHeading, this)) {
    setObjectName(QStringLiteral("frmConflict"));
    setWindowTitle(QCoreApplication::applicationName());
    addStandardKeys(this);

    // Plain text as it came, as a message box shows it: an error description is no markup.
    lblRefusal->setObjectName(QStringLiteral("lblRefusal"));
    lblRefusal->setTextFormat(Qt::PlainText);
    lblRefusal->setText(refusal);
    lblRefusal->setWordWrap(true);
    lblRefusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    lblFields->setObjectName(QStringLiteral("lblFields"));
    lblFields->setBuddy(tblFields);

    tblFields->setObjectName(QStringLiteral("tblFields"));
    tblFields->setAccessibleName(tr("Values"));
    tblFields->setAccessibleDescription(lblExplanation->text());
    tblFields->setModel(model_);
    tblFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    // chosenRows() reads this mode: with NoSelection it takes every row as chosen, so the buttons
    // work without a selection.
    tblFields->setSelectionMode(rowHeading.isEmpty() ? QAbstractItemView::NoSelection
                                                     : QAbstractItemView::ExtendedSelection);
    tblFields->setTabKeyNavigation(false);  // Tab goes on to the buttons
    tblFields->setWordWrap(false);
    tblFields->verticalHeader()->hide();
    // Each column as wide as its widest text, never less (fitColumns()).
    tblFields->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblFields->viewport()->installEventFilter(this);
    tblFields->horizontalHeader()->setHighlightSections(false);
    announceCurrentItemOnFocus(*tblFields);

    cmdKeepMine->setObjectName(QStringLiteral("cmdKeepMine"));
    cmdTakeTheirs->setObjectName(QStringLiteral("cmdTakeTheirs"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in the table thus falls on the button that writes nothing.
    cmdCancel->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects by itself: a click may decide some of the rows and
    // leave the dialog open, and decide() closes it when it is done.
    buttons->addButton(cmdKeepMine, QDialogButtonBox::ActionRole);
    buttons->addButton(cmdTakeTheirs, QDialogButtonBox::ActionRole);
    buttons->addButton(cmdCancel, QDialogButtonBox::RejectRole);
    connect(cmdKeepMine, &QPushButton::clicked, this, [this] { decide(Resolution::KeepMine); });
    connect(cmdTakeTheirs, &QPushButton::clicked, this, [this] { decide(Resolution::TakeTheirs); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(lblRefusal, 0, 1);
    layout->addWidget(lblExplanation, 1, 1);
    layout->addWidget(lblFields, 2, 0, 1, 2);
    layout->addWidget(tblFields, 3, 0, 1, 2);
    layout->addWidget(buttons, 4, 0, 1, 2);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);

    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(tblFields->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConflictDialog::selectWholeRows);
    selectUndecidedRows();
    followSelection();

    // Wide enough for the table to show every value whole, as far as the screen allows, and for
    // the texts above it to keep to lines a reader takes in; they take the height they need at
    // that width.
    tblFields->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    lblExplanation->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    const QRect screenArea = screen()->availableGeometry();
    // The width is settled first because the height of the wrapped texts depends on it. On a
    // screen with 1000 pixels available the dialog gets at most 900.
    const int width = std::min(layout->sizeHint().width(), screenArea.width() * 9 / 10);
    resize(width, std::min(layout->totalHeightForWidth(width), screenArea.height() * 9 / 10));
    tblFields->setFocus();
}

ConflictDialog::~ConflictDialog() = default;

bool ConflictDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only looks on: the event is passed to the base class, so the table still handles its own
    // resize.
    if (watched == tblFields->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

// The last column takes the room the others leave, where there is room: a header stretching
// its last section would cut it below its text where the screen is too narrow for every column,
// and there the table scrolls instead.
void ConflictDialog::fitColumns() {
    QHeaderView& header = *tblFields->horizontalHeader();
    const QAbstractItemView& view = *tblFields;  // where the width a column's cells want is public
    int needed = 0;
    // A column needs the wider of its cells and its header. Columns of 120, 200 and 90 need 410:
    // in a viewport of 500 the last one stretches by 90, in one of 400 nothing stretches and the
    // table scrolls.
    for (int column = 0; column < header.count(); ++column)
        needed += std::max(view.sizeHintForColumn(column), header.sectionSizeHint(column));
    header.setStretchLastSection(needed <= tblFields->viewport()->width());
}

QList<Resolution> ConflictDialog::resolutions() const {
    QList<Resolution> decided;
    // One entry per row, in the model's order. A row without a decision would count as TakeTheirs,
    // but decide() accepts the dialog only when there is none.
    for (int r = 0; r < model_->rows().size(); ++r)
        decided.append(model_->resolution(r).value_or(Resolution::TakeTheirs));
    return decided;
}

QList<int> ConflictDialog::chosenRows() const {
    // The set folds the lines of a row into one entry and sorts them: three selected lines of row
    // 2 give a single 2.
    std::set<int> chosen;
    if (tblFields->selectionMode() == QAbstractItemView::NoSelection) {
        for (int r = 0; r < model_->rows().size(); ++r)
            chosen.insert(r);
    } else {
        for (const QModelIndex& line : tblFields->selectionModel()->selectedRows())
            chosen.insert(model_->rowOfLine(line.row()));
    }
    QList<int> undecided;
    for (const int r : chosen)
        if (!model_->resolution(r))
            undecided.append(r);
    return undecided;
}

// Keep mine leaves deleted rows undecided. With rows 0, 1 and 2 chosen and 1 deleted, it decides 0
// and 2; row 1 is then selected again with only Take theirs enabled, and the dialog closes after
// that.
void ConflictDialog::decide(Resolution resolution) {
    const QList<int> rows = chosenRows();
    for (const int r : rows)
        if (resolution == Resolution::TakeTheirs || !model_->rows()[r].gone)
            model_->decide(r, resolution);
    if (model_->allDecided()) {
        accept();
        return;
    }
    selectUndecidedRows();
}

// A row is decided whole: selecting a line selects its row's other lines, and deselecting one
// (Ctrl and a click) deselects them. A row that keeps only some of its lines selected is
// selected when a line of it was just selected or it holds the current line; otherwise one of
// its lines was just deselected, and so is it.
void ConflictDialog::selectWholeRows(const QItemSelection& selected, const QItemSelection&) {
    // The select() at the end emits selectionChanged again; without this test the slot would call
    // itself.
    if (selecting_)
        return;
    const QItemSelectionModel& selection = *tblFields->selectionModel();
    // A row with some lines selected and some not lands in both sets; one found only in `chosen`
    // is complete and is kept as it is.
    std::set<int> chosen;
    std::set<int> partly;
    for (int line = 0; line < model_->rowCount(); ++line) {
        const int row = model_->rowOfLine(line);
        (selection.isRowSelected(line) ? chosen : partly).insert(row);
    }
    const QModelIndex current = selection.currentIndex();
    std::set<int> whole;
    for (const int row : chosen) {
        bool keep = !partly.count(row);
        keep = keep || (current.isValid() && model_->rowOfLine(current.row()) == row &&
                        selection.isRowSelected(current.row()));
        for (const QModelIndex& line : selected.indexes())
            keep = keep || model_->rowOfLine(line.row()) == row;
        if (keep)
            whole.insert(row);
    }
    QItemSelection lines;
    // Lines are selected over all their columns, since isRowSelected() does not count a line that
    // is selected in part.
    for (int line = 0; line < model_->rowCount(); ++line)
        if (whole.count(model_->rowOfLine(line)))
            lines.select(model_->index(line, 0), model_->index(line, model_->columnCount() - 1));
    selecting_ = true;
    tblFields->selectionModel()->select(lines, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
    // The buttons are brought up to date here because the nested signal was held back.
    followSelection();
}

// Used at the start and after each round of decisions, so that what is still open is selected and
// the next button press applies to it.
void ConflictDialog::selectUndecidedRows() {
    int first = -1;
    QItemSelection undecided;
    for (int line = 0; line < model_->rowCount(); ++line) {
        if (model_->resolution(model_->rowOfLine(line)))
            continue;
        if (first < 0)
            first = line;
        undecided.select(model_->index(line, 0), model_->index(line, model_->columnCount() - 1));
    }
    selecting_ = true;
    // NoUpdate moves the current line without touching the selection, so the keyboard starts at
    // the first undecided line even where nothing can be selected.
    if (first >= 0)
        tblFields->selectionModel()->setCurrentIndex(model_->index(first, 0), QItemSelectionModel::NoUpdate);
    if (tblFields->selectionMode() != QAbstractItemView::NoSelection)
        tblFields->selectionModel()->select(undecided, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
    followSelection();
}

void ConflictDialog::followSelection() {
    const QList<int> rows = chosenRows();
    const auto gone = [this](int r) { return model_->rows()[r].gone; };
    cmdTakeTheirs->setEnabled(!rows.isEmpty());
    // all_of() is true for an empty list, so Keep mine is disabled when nothing undecided is
    // chosen as well as when everything chosen was deleted. One row that still exists is enough to
    // enable it.
    cmdKeepMine->setEnabled(!std::all_of(rows.begin(), rows.end(), gone));
    // Explains a mixed choice too, where the button stays enabled but skips the deleted rows.
    const QString why = std::any_of(rows.begin(), rows.end(), gone)
                            ? tr("Keep mine passes over what was deleted: there is nothing stored to "
                                 "write your values over.")
                            : QString();
    cmdKeepMine->setToolTip(why);
    cmdKeepMine->setAccessibleDescription(why);
}

std::optional<Resolution> resolveConflict(QWidget* parent, const QString& refusal, const ConflictRow& row) {
    // The empty heading selects the form for a single row. One row in gives one resolution out, so
    // front() is valid whenever there is a result.
    const std::optional<QList<Resolution>> decided = resolveConflicts(parent, refusal, {row}, {});
    return decided ? std::optional(decided->front()) : std::nullopt;
}

std::optional<QList<Resolution>> resolveConflicts(QWidget* parent, const QString& refusal,
                                                  const QList<ConflictRow>& rows, const QString& rowHeading) {
    ConflictDialog dialog(refusal, rows, rowHeading, parent);
    // Closing the dialog in another way than by decide() discards decisions already made for some
    // rows: the caller gets all of them or none.
    if (execModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.resolutions();
}

std::optional<Resolution> resolveRowConflict(QWidget* parent, const QString& refusal, RecordSource& rows,
                                             const QList<ShownField>& fields, const std::function<void()>& write) {
    // Comparison is by text, with NULL as an empty text: a field read as NULL whose box is left
    // empty does not count as changed.
    const auto text = [](const QVariant& value) { return value.isNull() ? QString() : value.toString(); };
    for (;;) {
        // Built afresh in each round, so a row deleted since the last question is shown as
        // deleted.
        ConflictRow row{{}, rows.storedRowGone(), {}};
        for (const ShownField& shown : fields) {
            const QString read = text(rows.originalValue(shown.field));
            const QString yours = text(rows.value(shown.field));
            // Only fields the user changed are listed; a field that only the other person changed
            // does not appear.
            if (yours != read)
                row.fields.append({shown.caption, read, yours, text(rows.storedValue(shown.field))});
        }
        const std::optional<Resolution> decided = resolveConflict(parent, refusal, row);
        // Also true for an empty result: Cancel and Take theirs both return before the rows are
        // touched, and acting on Take theirs is left to the caller.
        if (decided != Resolution::KeepMine)
            return decided;
        try {
            // Inside the try together with write(), so that kCantLocateRow from either leads to
            // another question.
            rows.resyncUnderlyingValues();
            write();
            return decided;
        } catch (const sql::Error& error) {
            // Other errors go on to the caller; asking again would not answer them.
            if (error.first().number != sql::status::kCantLocateRow)
                throw;
            // Changed again meanwhile: the view comes back with the newest values.
        }
    }
}

}  // namespace pubs::forms
