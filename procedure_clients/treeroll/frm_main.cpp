#include "procedure_clients/treeroll/frm_main.h"

#include "contracts/ado/numbered_error_lines.h"
#include "contracts/ado/recordset.h"
#include "contracts/ado/variant_text.h"
#include "contracts/settings.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/tree_view.h"
#include "platform/forms/twips.h"

#include <QCloseEvent>
#include <QRadioButton>
#include <QStringBuilder>

namespace pubs::treeroll {

namespace {

const QString kTitle = QStringLiteral("title");
const QString kLastName = QStringLiteral("au_lname");
const QString kFirstName = QStringLiteral("au_fname");

}  // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      optTitleAuthor(new QRadioButton(QStringLiteral("Title Author"), this)),
      optAuthorTitle(new QRadioButton(QStringLiteral("Author Title"), this)),
      treeResults(new forms::TreeView(this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Stored Procedure"));
    forms::setClientSizeTwips(this, 6570, 7515);

    // The window's geometry in twips, in tab order.
    const forms::Placement layout[] = {
        {optTitleAuthor, "optTitleAuthor", 240, 240, 1335, 375},
        {optAuthorTitle, "optAuthorTitle", 1800, 240, 1455, 375},
        {treeResults, "treeResults", 120, 840, 6255, 6495},
    };
    forms::placeControls(layout);
    treeResults->setAccessibleName(QStringLiteral("Titles and authors"));
    optTitleAuthor->setChecked(true);

    // A choice is the option that becomes selected, by click or arrow key, once.
    connect(optTitleAuthor, &QRadioButton::toggled, this, &frmMain::optionToggled);
    connect(optAuthorTitle, &QRadioButton::toggled, this, &frmMain::optionToggled);
}

void frmMain::load() {
    try {
        settings::openConfiguredConnection(mConnection);
    } catch (const sql::Error& error) {
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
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

void frmMain::showTreeError(int number, const char* description, const QString& what) {
    forms::showMessage(this, QStringLiteral("%1 - %2\r\n%3; the tree shows the rows before it.")
                                 .arg(QString::number(number), QString::fromUtf8(description), what));
}

void frmMain::FillTree() {
    treeResults->clear();
    // Each group opens with the first row whose group value differs from the one before: the
    // current group lives only for this run, so the first row always opens one.
    QString group;
    QString key;  // of the node being added, for the message when the tree refuses it
    try {
        const auto enterGroup = [&](const QString& value) {
            if (value == group)
                return;
            group = key = value;
            treeResults->setExpanded(treeResults->add(key, group), true);
        };
        const auto addMember = [&](const QString& member) {
            key = group % member;
            treeResults->add(group, forms::tvwChild, key, member);
        };
        ado::Recordset rows;
        const bool byTitle = optTitleAuthor->isChecked();
        if (byTitle) {
            rows = mConnection.Execute(QStringLiteral("GetTitleAuthorList"), nullptr, ado::adCmdStoredProc);
        } else {
            rows.Open(QStringLiteral("GetAuthorTitleList"), mConnection, ado::adOpenForwardOnly,
                      ado::adLockReadOnly, ado::adCmdStoredProc);
        }
        // A field follows its recordset's current row: looked up once, read for every row.
        const ado::Field title = rows.Fields(kTitle);
        const ado::Field lastName = rows.Fields(kLastName);
        const ado::Field firstName = rows.Fields(kFirstName);
        while (!rows.Eof()) {
            const QString name = ado::textOf(lastName.Value()) % u", " % ado::textOf(firstName.Value());
            if (byTitle) {
                enterGroup(ado::textOf(title.Value()));
                addMember(name);
            } else {
                enterGroup(name);
                addMember(ado::textOf(title.Value()));
            }
            rows.MoveNext();
        }
        // The row set is released here, without Close.
    } catch (const sql::Error& error) {
        forms::showMessage(this, ado::numberedErrorLines(mConnection, error));
    } catch (const forms::KeyNotUniqueError& error) {
        showTreeError(error.number(), error.what(),
                      QStringLiteral("The rows give the key \"%1\" a second time").arg(key));
    } catch (const forms::NodeNotFoundError& error) {
        // A group value that is an empty text makes a node without a key.
        showTreeError(error.number(), error.what(),
                      QStringLiteral("No node has the key \"%1\" of the row's group").arg(group));
    }
}

}  // namespace pubs::treeroll
