#include "batch_update/frm_main.h"

#include "batch_update/frm_details.h"
#include "contracts/ado/command.h"
#include "contracts/ado/error_text.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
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
        return true;   // nothing edited, nothing to send
    QStringList sent;  // the edited authors the batch reached
    std::optional<sql::Error> failure;
    mApplying = true;
    {
        const QStringList keys = mBaseline.keys();
        ApplyProgress progress(this,
                               keys.size() > kMostKeysRead ? penroll->count() : int(keys.size()));
        try {
            ado::Recordset authors;
            openEditedAuthors(authors, keys);
            const ado::Field id = authors.Fields(QStringLiteral("au_id"));
            const ado::FieldTexts idBytes({&id, 1});
            std::vector<ado::Field> values;
            for (const QString& column : kColumns) values.push_back(authors.Fields(column));
            // The edited authors by their key as UTF-8, the bytes the recordset holds it in:
            // the rows of all the others pass without a text made of their key.
            QHash<QByteArray, QString> edited;
            for (auto it = mBaseline.cbegin(); it != mBaseline.cend(); ++it)
                edited.insert(it.key().toUtf8(), it.key());
            const auto editedKey = [&]() -> std::optional<QString> {
                std::string_view bytes;
                if (!idBytes.read(&bytes)) {
                    QString key = ado::textOf(id.Value());
                    return mBaseline.contains(key) ? std::optional(std::move(key)) : std::nullopt;
                }
                const auto found = edited.constFind(
                    QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
                return found == edited.cend() ? std::nullopt : std::optional(*found);
            };
            while (!authors.Eof()) {
                // Only the values the user changed are set: an author not edited is not
                // written, and someone else's change to another value survives.
                if (const std::optional<QString> key = editedKey()) {
                    const AuthorTexts& baseline = *mBaseline.constFind(*key);
                    const int item = penroll->find(*key);
                    if (item >= 0) {
                        const AuthorTexts now = itemTexts(item);
                        for (std::size_t c = 0; c < now.size(); ++c)
                            if (now[c] != baseline[c])
                                values[c].SetValue(now[c]);
                        sent.append(*key);
                    }
                }
                authors.MoveNext();
                progress.rowDone();
            }
            progress.sending();
            authors.UpdateBatch(ado::adAffectAll);
            authors.Close();
        } catch (const sql::Error& error) {
            // The recordset has gone with what it held: nothing is written, the edits stay.
            failure = error;
        }
    }
    mApplying = false;
    if (failure) {
        ShowErrors(*failure);
        return false;
    }
    // What was sent is the new baseline: Apply again writes nothing.
    for (const QString& key : sent) mBaseline.remove(key);
    reportUnsent();
    return true;
}

void frmMain::reportUnsent() {
    // Edited authors the table no longer has: deleted after the list was loaded.
    if (mBaseline.isEmpty())
        return;
    QList<int> items;
    for (auto it = mBaseline.cbegin(); it != mBaseline.cend(); ++it) items.append(penroll->find(it.key()));
    std::sort(items.begin(), items.end());
    QStringList lines;
    for (const int item : items)
        lines.append(QStringLiteral("%1, %2 (%3)").arg(penroll->text(item), penroll->subItem(item, 1),
                                                       penroll->key(item)));
    forms::showMessage(this,
                       tr("The changes to these authors could not be sent: they were "
                          "deleted from the database after the list was loaded.\n\n") +
                           lines.join(u'\n'),
                       forms::Buttons::Ok, forms::Icon::Warning);
}

void frmMain::ShowErrors(const sql::Error& error) {
    forms::showMessage(this, ado::errorLines(mConnection, error), forms::Buttons::Ok,
                       forms::Icon::Critical);
}

}  // namespace pubs::batch_update
