#include "procedure_clients/tithelist/frm_main.h"

#include "contracts/ado/command.h"
#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "platform/forms/item_views.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace pubs::tithelist {

namespace {

const QString kReturn = QStringLiteral("Return");
const QString kPercentage = QStringLiteral("percentage");
const QString kNumRows = QStringLiteral("numrows");

}  // namespace

double leadingNumber(const QString& text) {
    static const QRegularExpression kNumber(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = kNumber.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      lblRoyalty(new QLabel(tr("Royalty"), this)),
      lstRoyalty(new QListWidget(this)),
      lblWorks(new QLabel(tr("Authors and Titles"), this)),
      listWorks(new forms::ListView(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Royalty List"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order: the percentages grow down with the window,
    // the works both ways.
    const forms::Placement layout[] = {
        {lblRoyalty, "lblRoyalty", 120, 120, 1215, 495},
        {lstRoyalty, "lstRoyalty", 120, 360, 2535, 4155, forms::kGrowsDown},
        {lblWorks, "lblWorks", 2760, 120, 1815, 735},
        {listWorks, "listWorks", 2760, 360, 5055, 4215, forms::kGrows},
    };
    forms::layOutWindow(this, 7920, 4680, layout, forms::WindowSizing::Sizable);
    forms::labelBox(lblRoyalty, lstRoyalty);
    forms::labelBox(lblWorks, listWorks);
    forms::announceCurrentItemOnFocus(*lstRoyalty);
    listWorks->addColumn(tr("Author"), 2000);
    listWorks->addColumn(tr("Title"), 2000);

    // A selection by mouse or keyboard; clear() leaves no entry current and selects nothing.
    connect(lstRoyalty, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstRoyaltyClick();
    });
}

void frmMain::load() {
    try {
        // A connection the server lost connects anew at the next choice.
        settings::openConfiguredConnection(mConnection, settings::AfterLostConnection::ConnectsAnew);
        FillRoyaltyList();
    } catch (const sql::Error& error) {
        showError(error);
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
}

void frmMain::unload() {
    if (mConnection.State() == ado::adStateOpen)
        mConnection.Close();
}

void frmMain::showError(const sql::Error& error) {
    forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
}

// The entries stand in the order the server returns them: the statement has no ordering
// clause and the list does not sort. A NULL percentage is an empty entry; percentages are
// numbers, and stand to the right.
void frmMain::FillRoyaltyList() {
    lstRoyalty->clear();
    ado::Recordset rows = mConnection.Execute(QStringLiteral("select distinct royaltyper from titleauthor"),
                                              nullptr, ado::adCmdText);
    while (!rows.Eof()) {
        auto* entry = new QListWidgetItem(ado::textOf(rows.Fields(QStringLiteral("royaltyper")).Value()));
        entry->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lstRoyalty->addItem(entry);
        rows.MoveNext();
    }
    rows.Close();
    // No entry is current: a list otherwise makes its first entry current when it takes the
    // focus, which would run the procedure for an entry nobody chose.
    lstRoyalty->setCurrentIndex({});
}

void frmMain::lstRoyaltyClick() {
    try {
        ado::Command command;
        command.SetActiveConnection(mConnection);
        command.SetCommandText(QStringLiteral("AuthorTitleByRoyalty"));
        command.SetCommandType(ado::adCmdStoredProc);
        command.Parameters().Append(command.CreateParameter(kReturn, ado::adBoolean, ado::adParamReturnValue, 0));
        // Handed over as a double, as the number a text is read as; the provider converts it
        // to the integer parameter.
        const double percentage = leadingNumber(lstRoyalty->currentItem()->text());
        command.Parameters().Append(
            command.CreateParameter(kPercentage, ado::adInteger, ado::adParamInput, 0, percentage));
        command.Parameters().Append(command.CreateParameter(kNumRows, ado::adInteger, ado::adParamOutput, 0));

        ado::Recordset rows = command.Execute();
        // The procedure ran: the list is its rows from here on, as many as can be read.
        listWorks->clear();
        mShownRow = lstRoyalty->currentRow();
        const ado::Field lastName = rows.Fields(QStringLiteral("au_lname"));
        const ado::Field firstName = rows.Fields(QStringLiteral("au_fname"));
        const ado::Field title = rows.Fields(QStringLiteral("title"));
        while (!rows.Eof()) {
            listWorks->add({}, ado::textOf(lastName.Value()) + QStringLiteral(", ") + ado::textOf(firstName.Value()),
                           {ado::textOf(title.Value())});
            rows.MoveNext();
        }
        rows.Close();

        // Only now are the return value and the output parameter there.
        if (command.Parameters(kReturn).Value() == QVariant(true)) {
            // @@ROWCOUNT is an int on the server.
            const int rowCount = command.Parameters(kNumRows).Value().toInt();
            forms::showMessage(
                this, tr("This stored procedure returned %n rows as reported by @@ROWCOUNT",
                         nullptr, rowCount));
        } else {
            forms::showMessage(this, tr("No rows were found."));
        }
    } catch (const sql::Error& error) {
        showError(error);
        showShownPercentage();
    }
}

// A procedure that did not run (a lost connection, say) left the list as it was: the entry
// chosen goes back to the percentage it shows, so choosing that one again tries again.
void frmMain::showShownPercentage() {
    const QSignalBlocker quiet(lstRoyalty);
    if (mShownRow < 0)
        lstRoyalty->setCurrentIndex({});
    else
        lstRoyalty->setCurrentRow(mShownRow);
}

}  // namespace pubs::tithelist
