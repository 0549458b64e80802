#include "batch_update/frm_main.h"

#include "batch_update/frm_details.h"
#include "contracts/ado/command.h"
#include "contracts/ado/error_text.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "platform/forms/conflict_dialog.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace pubs::batch_update {

namespace {

// The columns of the list and the boxes of the dialog, in the order of the list's columns: the
// item's text, then sub-items 1 to 5.
const std::array<QString, 6> kColumns = {
    QStringLiteral("au_lname"), QStringLiteral("au_fname"), QStringLiteral("address"),
    QStringLiteral("city"),     QStringLiteral("state"),    QStringLiteral("zip"),
};

std::array<QLineEdit*, 6> boxesOf(const frmDetails& d) {
    return {d.txtLastName, d.txtFirstName, d.txtAddress, d.txtCity, d.txtState, d.txtZip};
}

// What the user sees while Apply works through many rows: the busy cursor at once, a progress
// dialog once the work has taken longer than a moment, and repaints in between. User input
// waits until Apply has finished, so nothing is edited or applied twice meanwhile.
class ApplyProgress {
public:
    ApplyProgress(QWidget* window, int rows)
        : dialog_(frmMain::tr("Reading the authors…"), QString(), 0, rows + 1, window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        dialog_.setWindowTitle(QApplication::applicationDisplayName());
        dialog_.setCancelButton(nullptr);  // a batch that has started is sent whole or not at all
        dialog_.setMinimumDuration(500);
        dialog_.setValue(0);
        sincePaint_.start();
    }
    ~ApplyProgress() { QApplication::restoreOverrideCursor(); }
    ApplyProgress(const ApplyProgress&) = delete;
    ApplyProgress& operator=(const ApplyProgress&) = delete;

    void rowDone() {
        ++rows_;
        // A look at the clock every few hundred rows costs nothing beside reading them.
        if (rows_ % 256 == 0 && sincePaint_.elapsed() >= 50)
            paint(std::min(rows_, dialog_.maximum() - 1));
    }
    void sending() {
        dialog_.setLabelText(frmMain::tr("Sending the changes…"));
        // A dialog on screen says so at once; else the window repaints no more often than while
        // reading, so that a short Apply does not stop to repaint at all.
        if (dialog_.isVisible() || sincePaint_.elapsed() >= 50)
            paint(dialog_.maximum() - 1);
        else
            dialog_.setValue(dialog_.maximum() - 1);
    }

private:
    void paint(int value) {
        dialog_.setValue(value);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePaint_.restart();
    }

    QProgressDialog dialog_;
    QElapsedTimer sincePaint_;
    int rows_ = 0;
};

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      penroll(new forms::ListView(this)),
      cmdApply(new QPushButton(tr("Apply Changes"), this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Authors"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order: the list grows with the window, the button
    // keeps to its bottom right corner.
    const forms::Placement layout[] = {
        {penroll, "penroll", 120, 120, 7575, 3855, forms::kGrows},
        {cmdApply, "cmdApply", 6360, 4080, 1335, 375, forms::kFollowsBottomRight},
    };
    forms::layOutWindow(this, 7815, 4590, layout, forms::WindowSizing::Sizable);

    penroll->setAccessibleName(tr("Authors"));
    const std::pair<const char*, int> columns[] = {
        {QT_TR_NOOP("Last"), 1440}, {QT_TR_NOOP("First"), 1440}, {QT_TR_NOOP("Address"), 2000},
        {QT_TR_NOOP("City"), 1440}, {QT_TR_NOOP("State"), 500},  {QT_TR_NOOP("Zip"), 700},
    };
    for (const auto& [header, width] : columns) penroll->addColumn(tr(header), width);
    // The order of the rows is the server's until the user asks for another.
    penroll->sortByHeaderClicks();

    connect(penroll, &forms::ListView::itemDoubleClicked, this, &frmMain::penrollDblClick);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApplyClick);
}

frmMain::~frmMain() = default;

void frmMain::load() {
    try {
        // Edits wait in the list for long: a connection the server lost meanwhile connects
        // anew at the next Apply, so they can still be sent.
        settings::openConfiguredConnection(mConnection, settings::AfterLostConnection::ConnectsAnew);
        ado::Recordset authors = mConnection.Execute(QStringLiteral("authors"), nullptr, ado::adCmdTable);
        const ado::Field id = authors.Fields(QStringLiteral("au_id"));
        std::vector<ado::Field> values;
        for (const QString& column : kColumns) values.push_back(authors.Fields(column));
        const auto text = [&values](int c) { return ado::textOf(values[std::size_t(c)].Value()); };
        while (!authors.Eof()) {
            penroll->add(ado::textOf(id.Value()), text(0), {text(1), text(2), text(3), text(4), text(5)});
            authors.MoveNext();
        }
        authors.Close();
        // Selected, so that Enter and a screen reader reach an author at once.
        if (penroll->count() > 0)
            penroll->setSelectedItem(0);
    } catch (const sql::Error& error) {
        // A half-read list would look complete, and Apply would leave the rest alone unseen.
        penroll->clear();
        ShowErrors(error);
        if (mConnection.State() == ado::adStateOpen)
            mConnection.Close();
    }
    cmdApply->setEnabled(mConnection.State() == ado::adStateOpen);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Apply lets the window repaint while it works; the window stays until the batch is done.
    if (mApplying || !mayClose()) {
        event->ignore();
        return;
    }
    unload();
    QWidget::closeEvent(event);
}

// Edits not sent go only when the user says so: Save sends them as Apply Changes does, and the
// window closes once they are written; Cancel keeps it open with them.
bool frmMain::mayClose() {
    const int unsent = unsentAuthors();
    if (unsent == 0)
        return true;
    const QString text =
        tr("The changes to %n author(s) have not been sent to the database.", nullptr, unsent) +
        QStringLiteral("\n\n") +
        tr("Save sends them now, as Apply Changes does; Discard closes the window without them.");
    switch (forms::showMessage(this, text, forms::Buttons::SaveDiscardCancel, forms::Icon::Warning)) {
    case forms::Answer::Save:
        return applyChanges();
    case forms::Answer::Discard:
        return true;
    default:
        return false;
    }
}

// The edited authors whose values in the list differ from what was last read or sent.
int frmMain::unsentAuthors() const {
    int unsent = 0;
    for (auto it = mBaseline.cbegin(); it != mBaseline.cend(); ++it)
        if (itemTexts(penroll->find(it.key())) != it.value())
            ++unsent;
    return unsent;
}

void frmMain::unload() {
    delete mDetails;
    mDetails = nullptr;
    if (mConnection.State() == ado::adStateOpen)
        mConnection.Close();
}

frmDetails& frmMain::details() {
    if (!mDetails)
        mDetails = new frmDetails(this);
    return *mDetails;
}

frmMain::AuthorTexts frmMain::itemTexts(int item) const {
    AuthorTexts texts;
    texts[0] = penroll->text(item);
    for (int column = 1; column < int(texts.size()); ++column)
        texts[std::size_t(column)] = penroll->subItem(item, column);
    return texts;
}

void frmMain::penrollDblClick() {
    const int item = penroll->selectedItem();
    if (item < 0)
        return;
    frmDetails& d = details();
    const AuthorTexts shown = itemTexts(item);
    const auto boxes = boxesOf(d);
    for (std::size_t c = 0; c < boxes.size(); ++c) boxes[c]->setText(shown[c]);
    d.OK = false;
    forms::execModal(&d);
    if (d.OK) {
        // The first edit since load or the last Apply keeps what the item showed before it.
        const QString key = penroll->key(item);
        if (!mBaseline.contains(key))
            mBaseline.insert(key, shown);
        penroll->setText(item, boxes[0]->text());
        for (int column = 1; column < int(boxes.size()); ++column)
            penroll->setSubItem(item, column, boxes[std::size_t(column)]->text());
    }
    if (d.closedByTitleBar()) {
        delete mDetails;
        mDetails = nullptr;
    }
}

void frmMain::cmdApplyClick() {
    applyChanges();
}

void frmMain::openEditedAuthors(ado::Recordset& authors, const QStringList& keys) {
    if (keys.size() > kMostKeysRead) {
        authors.Open(QStringLiteral("authors"), mConnection, ado::adOpenKeyset,
                     ado::adLockBatchOptimistic, ado::adCmdTable);
        return;
    }
    ado::Command select;
    select.SetActiveConnection(mConnection);
    select.SetCommandText(
        QStringLiteral("SELECT * FROM authors WHERE au_id IN (%1)")
            .arg(QStringList(keys.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    for (const QString& key : keys)
        select.Parameters().Append(
            select.CreateParameter({}, ado::adVarChar, ado::adParamInput, 11, key));
    authors.Open(select, ado::adOpenKeyset, ado::adLockBatchOptimistic);
}

bool frmMain::applyChanges() {
    if (mBaseline.isEmpty())
        return true;  // nothing edited, nothing to send
    mApplying = true;
    const auto applied = qScopeGuard([this] { mApplying = false; });
    // A row another user changes between the walk's read and the batch's write makes the batch
    // refuse it; the walk reads the authors again, so that what it compares with the list is
    // what the table holds, a few times before it gives up.
    constexpr int kRereads = 3;
    for (int rereads = 0;;) {
        const Batch batch = sendBatch();
        if (batch.failure) {
            const bool changedMeanwhile = batch.failure->origin() == sql::Error::Origin::Layer &&
                                          batch.failure->first().number == sql::status::kCantLocateRow;
            if (changedMeanwhile && rereads++ < kRereads)
                continue;
            ShowErrors(*batch.failure);
            return false;
        }
        if (!batch.conflicts.isEmpty()) {
            if (!resolveConflicts(batch.conflicts))
                return false;
            if (mBaseline.isEmpty())
                return true;  // the user took theirs of every author: nothing is left to send
            continue;  // the batch goes again, with what the user decided
        }
        // What was sent is the new baseline: Apply again writes nothing.
        for (const QString& key : batch.sent) mBaseline.remove(key);
        return true;
    }
}

// The columns of the author `key` (edited) whose list value differs from its baseline.
QList<int> frmMain::editedColumns(const QString& key) const {
    const AuthorTexts& baseline = mBaseline[key];
    const AuthorTexts now = itemTexts(penroll->find(key));
    QList<int> columns;
    for (int c = 0; c < int(now.size()); ++c)
        if (now[std::size_t(c)] != baseline[std::size_t(c)])
            columns.append(c);
    return columns;
}

// One read of the edited authors: each one's changed values are set and the batch is sent,
// unless an edited author meets a conflict; then nothing is.
frmMain::Batch frmMain::sendBatch() {
    Batch batch;
    QSet<QString> met;
    const QStringList keys = mBaseline.keys();
    ApplyProgress progress(this, keys.size() > kMostKeysRead ? penroll->count() : int(keys.size()));
    try {
        ado::Recordset authors;
        openEditedAuthors(authors, keys);
        const ado::Field id = authors.Fields(QStringLiteral("au_id"));
        const ado::FieldTexts idBytes({&id, 1});
        std::vector<ado::Field> values;
        for (const QString& column : kColumns) values.push_back(authors.Fields(column));
        // The edited authors by their key as UTF-8, the bytes the recordset holds it in: the
        // rows of all the others (the whole table, past kMostKeysRead) pass without a text made
        // of their key.
        QHash<QByteArray, QString> edited;
        for (const QString& key : keys) edited.insert(key.toUtf8(), key);
        const auto editedKey = [&]() -> std::optional<QString> {
            std::string_view bytes;
            if (!idBytes.read(&bytes)) {
                QString key = ado::textOf(id.Value());
                return mBaseline.contains(key) ? std::optional(std::move(key)) : std::nullopt;
            }
            const auto found = edited.constFind(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
            return found == edited.cend() ? std::nullopt : std::optional(*found);
        };
        while (!authors.Eof()) {
            // Only the values the user changed are set: an author not edited is not
            // written, and someone else's change to another value survives.
            const std::optional<QString> key = editedKey();
            const int item = key ? penroll->find(*key) : -1;
            if (item >= 0) {
                met.insert(*key);
                const AuthorTexts& baseline = *mBaseline.constFind(*key);
                const AuthorTexts now = itemTexts(item);
                const auto storedText = [&](std::size_t c) { return ado::textOf(values[c].Value()); };
                // A value both users changed, to different values, since the list was read.
                bool conflict = false;
                for (std::size_t c = 0; c < now.size() && !conflict; ++c) {
                    if (now[c] == baseline[c])
                        continue;
                    const QString stored = storedText(c);
                    conflict = stored != baseline[c] && stored != now[c];
                }
                if (conflict) {
                    AuthorTexts stored;
                    for (std::size_t c = 0; c < stored.size(); ++c) stored[c] = storedText(c);
                    batch.conflicts.append({*key, stored});
                } else {
                    for (std::size_t c = 0; c < now.size(); ++c)
                        if (now[c] != baseline[c])
                            values[c].SetValue(now[c]);
                    batch.sent.append(*key);
                }
            }
            authors.MoveNext();
            progress.rowDone();
        }
        // Edited authors the table no longer has: deleted after the list was read.
        for (const QString& key : keys)
            if (!met.contains(key) && !editedColumns(key).isEmpty())
                batch.conflicts.append({key, std::nullopt});
        if (!batch.conflicts.isEmpty())
            return batch;  // the recordset goes with its changes: nothing is sent
        progress.sending();
        authors.UpdateBatch(ado::adAffectAll);
        authors.Close();
    } catch (const sql::Error& error) {
        // The recordset has gone with what it held: nothing is written, the edits stay.
        batch.failure = error;
    }
    return batch;
}

// The conflict view over the authors the batch could not send, in the list's order. Keep mine
// takes the values stored now as the author's baseline, and into the list where the user
// changed nothing, so that the next batch writes the user's changes over what the view showed,
// and only those; Take theirs puts the stored values into the list, or takes a deleted
// author's item out of it. Cancel, false, leaves everything as it was.
bool frmMain::resolveConflicts(const QList<AuthorConflict>& conflicts) {
    QList<AuthorConflict> ordered = conflicts;
    std::sort(ordered.begin(), ordered.end(), [this](const AuthorConflict& a, const AuthorConflict& b) {
        return penroll->find(a.key) < penroll->find(b.key);
    });
    QList<forms::ConflictRow> rows;
    for (const AuthorConflict& conflict : ordered) {
        const int item = penroll->find(conflict.key);
        const AuthorTexts& baseline = mBaseline[conflict.key];
        const AuthorTexts now = itemTexts(item);
        forms::ConflictRow row{QStringLiteral("%1, %2 (%3)").arg(now[0], now[1], conflict.key),
                               !conflict.stored,
                               {}};
        for (const int c : editedColumns(conflict.key)) {
            const std::size_t at = std::size_t(c);
            row.fields.append({penroll->columnHeader(c), baseline[at], now[at],
                               conflict.stored ? (*conflict.stored)[at] : QString()});
        }
        rows.append(row);
    }
    const QString refusal =
        ado::errorLines(mConnection, sql::rowChangedError()) + u' ' +
        tr("Another user changed or deleted %n of the authors you changed since the list was read; "
           "no change of the batch was written.",
           nullptr, int(rows.size()));
    const std::optional<QList<forms::Resolution>> decided =
        forms::resolveConflicts(this, refusal, rows, tr("Author"));
    if (!decided)
        return false;
    for (int r = 0; r < ordered.size(); ++r) {
        const AuthorConflict& conflict = ordered[r];
        const int item = penroll->find(conflict.key);
        if ((*decided)[r] == forms::Resolution::TakeTheirs) {
            mBaseline.remove(conflict.key);
            if (conflict.stored)
                setItemTexts(item, *conflict.stored);
            else
                penroll->remove(item);
            continue;
        }
        const QList<int> edited = editedColumns(conflict.key);
        AuthorTexts merged = *conflict.stored;
        const AuthorTexts now = itemTexts(item);
        for (const int c : edited) merged[std::size_t(c)] = now[std::size_t(c)];
        setItemTexts(item, merged);
        mBaseline[conflict.key] = *conflict.stored;
    }
    return true;
}

void frmMain::setItemTexts(int item, const AuthorTexts& texts) {
    penroll->setText(item, texts[0]);
    for (int column = 1; column < int(texts.size()); ++column)
        penroll->setSubItem(item, column, texts[std::size_t(column)]);
}

void frmMain::ShowErrors(const sql::Error& error) {
    forms::showMessage(this, ado::errorLines(mConnection, error), forms::Buttons::Ok,
                       forms::Icon::Critical);
}

}  // namespace pubs::batch_update
