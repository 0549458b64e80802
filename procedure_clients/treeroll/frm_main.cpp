#include "procedure_clients/treeroll/frm_main.h"

#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"
#include "platform/forms/tree_view.h"

#include <QCloseEvent>
#include <QRadioButton>
#include <QSignalBlocker>

#include <span>
#include <string>
#include <string_view>

namespace pubs::treeroll {

namespace {

const QString kTitle = QStringLiteral("title");
const QString kLastName = QStringLiteral("au_lname");
const QString kFirstName = QStringLiteral("au_fname");

// The current row's title, last name and first name.
struct RowTexts {
    explicit RowTexts(std::span<const ado::Field, 3> fields) : fields(fields), engineTexts(fields) {}

    // As UTF-8: straight from the engine when it holds them so, else made once from the values
    // (NULL as an empty text).
    void read() {
        if (engineTexts.read(texts))
            return;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            made[f] = ado::textOf(fields[f].Value()).toUtf8();
            texts[f] = std::string_view(made[f].constData(), std::size_t(made[f].size()));
        }
    }

    std::span<const ado::Field, 3> fields;
    const ado::FieldTexts engineTexts;
    std::string_view texts[3];
    QByteArray made[3];
};

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      optTitleAuthor(new QRadioButton(tr("Title Author"), this)),
      optAuthorTitle(new QRadioButton(tr("Author Title"), this)),
      treeResults(new forms::TreeView(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(tr("Stored Procedure"));
    forms::addStandardKeys(this);

    // The window's geometry in twips, in tab order: the tree grows with the window.
    const forms::Placement layout[] = {
        {optTitleAuthor, "optTitleAuthor", 240, 240, 1335, 375},
        {optAuthorTitle, "optAuthorTitle", 1800, 240, 1455, 375},
        {treeResults, "treeResults", 120, 840, 6255, 6495, forms::kGrows},
    };
    forms::layOutWindow(this, 6570, 7515, layout, forms::WindowSizing::Sizable);
    treeResults->setAccessibleName(tr("Titles and authors"));
    optTitleAuthor->setChecked(true);

    // A choice is the option that becomes selected, by click or arrow key, once.
    connect(optTitleAuthor, &QRadioButton::toggled, this, &frmMain::optionToggled);
    connect(optAuthorTitle, &QRadioButton::toggled, this, &frmMain::optionToggled);
}

void frmMain::load() {
    try {
        // A connection the server lost connects anew at the next choice.
        settings::openConfiguredConnection(mConnection, settings::AfterLostConnection::ConnectsAnew);
    } catch (const sql::Error& error) {
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
        // Without a connection an option could only say that it is closed.
        optTitleAuthor->setEnabled(false);
        optAuthorTitle->setEnabled(false);
        return;
    }
    FillTree();
}

void frmMain::closeEvent(QCloseEvent* event) {
    unload();
    QWidget::closeEvent(event);
}

void frmMain::unload() {
    if (mConnection.State() == ado::adStateOpen)
        mConnection.Close();
}

void frmMain::optionToggled(bool checked) {
    if (checked)
        FillTree();
}

// A procedure that did not run (a lost connection, say) left the tree as it was: the option
// goes back to the arrangement it shows, so choosing the other one again tries again.
void frmMain::showShownArrangement() {
    if (!mShown || mShown->isChecked())
        return;
    const QSignalBlocker quietTitleAuthor(optTitleAuthor);
    const QSignalBlocker quietAuthorTitle(optAuthorTitle);
    mShown->setChecked(true);
}

void frmMain::showTreeError(int number, const char* description, const QString& what) {
    forms::showMessage(this,
                       tr("%1 - %2\r\n%3; the tree shows the rows before it.")
                           .arg(QString::number(number), QString::fromUtf8(description), what));
}

void frmMain::FillTree() {
    // Each group opens with the first row whose group value differs from the one before: the
    // current group lives only for this run, so the first row always opens one. The texts go
    // from the engine to the tree as the UTF-8 both keep, so a fill of many rows makes no text
    // object per value.
    std::string group;
    std::string key;  // of the node the tree refused, for the message
    try {
        const auto enterGroup = [&](std::string_view value) {
            if (value == group)
                return;
            group.assign(value);
            try {
                treeResults->setExpanded(treeResults->addUtf8(group, group), true);
            } catch (const forms::KeyNotUniqueError&) {
                key = group;
                throw;
            }
        };
        // A member's key is its group's key followed by its text.
        const auto addMember = [&](std::string_view member) {
            try {
                treeResults->addUtf8WithRelativeKey(group, forms::tvwChild, member);
            } catch (const forms::KeyNotUniqueError&) {
                key.assign(group).append(member);
                throw;
            }
        };
        ado::Recordset rows;
        const bool byTitle = optTitleAuthor->isChecked();
        if (byTitle) {
            rows = mConnection.Execute(QStringLiteral("GetTitleAuthorList"), nullptr, ado::adCmdStoredProc);
        } else {
            rows.Open(QStringLiteral("GetAuthorTitleList"), mConnection, ado::adOpenForwardOnly,
                      ado::adLockReadOnly, ado::adCmdStoredProc);
        }
        // The procedure ran: the tree is its rows from here on, as many as can be read.
        treeResults->clear();
        mShown = byTitle ? optTitleAuthor : optAuthorTitle;
        // A field follows its recordset's current row: looked up once, read for every row.
        const ado::Field fields[] = {rows.Fields(kTitle), rows.Fields(kLastName), rows.Fields(kFirstName)};
        RowTexts row(fields);
        std::string name;
        while (!rows.Eof()) {
            row.read();
            const auto [title, lastName, firstName] = row.texts;
            name.assign(lastName).append(", ").append(firstName);
            if (byTitle) {
                enterGroup(title);
                addMember(name);
            } else {
                enterGroup(name);
                addMember(title);
            }
            rows.MoveNext();
        }
        // The row set is released here, without Close.
    } catch (const sql::Error& error) {
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
        showShownArrangement();
    } catch (const forms::KeyNotUniqueError& error) {
        showTreeError(error.number(), error.what(),
                      tr("The rows give the key \"%1\" a second time").arg(QString::fromUtf8(key)));
    } catch (const forms::NodeNotFoundError& error) {
        // A group value that is an empty text makes a node without a key.
        showTreeError(
            error.number(), error.what(),
            tr("No node has the key \"%1\" of the row's group").arg(QString::fromUtf8(group)));
    }
}

}  // namespace pubs::treeroll
