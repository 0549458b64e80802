#include "author_list/frm_authors.h"

#include "author_list/author_list_fill.h"
#include "contracts/ado/connection.h"
#include "contracts/ado/error_text.h"
#include "contracts/ado/recordset.h"
#include "contracts/settings.h"
#include "platform/forms/layout.h"
#include "platform/forms/list_view.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

namespace pubs::author_list {

frmAuthors::frmAuthors(QWidget* parent) : QWidget(parent), penroll(new forms::ListView(this)) {
    setObjectName(QStringLiteral("frmAuthors"));
    setWindowTitle(tr("Authors"));
    forms::addStandardKeys(this);

    // The window's geometry in twips: the list grows with the window.
    const forms::Placement layout[] = {
        {penroll, "penroll", 120, 120, 7455, 5055, forms::kGrows},
    };
    forms::layOutWindow(this, 7725, 5340, layout, forms::WindowSizing::Sizable);
    penroll->setAccessibleName(tr("Authors"));
    addAuthorColumns(*penroll);
}

void frmAuthors::load() {
    ado::Connection connection;
    try {
        settings::openConfiguredConnection(connection);
        ado::Recordset authors;
        authors.Open(QStringLiteral("authors"), connection, ado::adOpenForwardOnly,
                     ado::adLockReadOnly, ado::adCmdUnspecified);
        fillAuthorList(*penroll, authors);
        authors.Close();
        connection.Close();
    } catch (const sql::Error& error) {
        // The snapshot is all or nothing: a half-read list would look complete.
        penroll->clear();
        forms::showMessage(this, ado::errorLines(connection, error), forms::Buttons::Ok,
                           forms::Icon::Critical);
    } catch (const forms::KeyNotUniqueError& error) {
        // Two ids that read as the same text (bytes that are no UTF-8 do); the fill has taken
        // its items out again.
        forms::showMessage(this, QString::fromUtf8(error.what()), forms::Buttons::Ok,
                           forms::Icon::Critical);
    }
}

}  // namespace pubs::author_list
