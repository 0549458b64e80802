/*
 * Builds the menus and captions the publisher windows share and runs their commands under one
 * error handler. Of the menu commands only Exit is connected here; a derived window connects the
 * others and hands their steps to attempt(), which turns a thrown sql::Error into a message box or
 * the conflict view.
 */
#include "publisher_browsers/publisher_window.h"

#include "platform/forms/menus.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QLabel>
#include <QMenuBar>

namespace pubs::publisher_browsers {

PublisherWindow::PublisherWindow(QWidget* parent) : QMainWindow(parent) {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    lbl = {new QLabel(tr("ID"), client), new QLabel(tr("Name"), client),
           new QLabel(tr("City"), client), new QLabel(tr("State"), client),
           new QLabel(tr("Country"), client)};
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(tr("Publishers"));
    mnuFile = forms::addMenu(menuBar(), "mnuFile", tr("&File"),
                             {{&mnuFileExit, "mnuFileExit", tr("E&xit")}});
    // Delete takes no key: the Delete key edits the box that has the focus.
    mnuData = forms::addMenu(menuBar(), "mnuData", tr("&Data"),
                             {{&mnuDataSave, "mnuDataSave", tr("&Save"),
                               QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence::Save},
                              {&mnuDataBar0, "mnuDataBar(0)", QStringLiteral("-")},
                              {&mnuDataNew, "mnuDataNew", tr("&New"),
                               QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence::New},
                              {&mnuDataDelete, "mnuDataDelete", tr("&Delete")}});
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    forms::addStandardKeys(this, {.quit = mnuFileExit});
}

bool PublisherWindow::attempt(const std::function<void()>& steps,
                              const std::function<QString(const sql::Error&)>& report) {
    // Only sql::Error is caught; any other exception passes on to the caller.
    try {
        steps();
        return true;
    } catch (const sql::Error& error) {
        const QString text = report(error);
        // The number of the first error record decides: for anything but kCantLocateRow the ||
        // skips resolveConflict(), and when that returns false the message box still shows the
        // text.
        if (error.first().number != sql::status::kCantLocateRow || !resolveConflict(text))
            forms::showMessage(this, text);
        // False even when the conflict view settled the save, since steps after the throw never
        // ran.
        return false;
    }
}

}  // namespace pubs::publisher_browsers
