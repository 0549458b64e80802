#pragma once

#include "platform/forms/error_message.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace pubs::publisher_browsers {

// What the publisher windows share: the caption "Publishers", the menu bar, the client area
// with the captions of the five boxes (lbl(0) to lbl(4): "ID", "Name", "City", "State",
// "Country"), and the error path of their commands. Exit closes the window, whose close event
// does the unload work; the window places the captions, makes its boxes on centralWidget() and
// connects Save, New and Delete to its own commands.
//
//   File  E&xit Ctrl+Q
//   Data  &Save Ctrl+S, separator, &New Ctrl+N, &Delete
//
// F1 and Ctrl+W are the window's too, as every window's (forms::addStandardKeys).
class PublisherWindow : public QMainWindow {
    Q_OBJECT

public:
    std::array<QLabel*, 5> lbl;
    QMenu* mnuFile;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuData;
    QAction* mnuDataSave = nullptr;
    QAction* mnuDataBar0 = nullptr;
    QAction* mnuDataNew = nullptr;
    QAction* mnuDataDelete = nullptr;

protected:
    explicit PublisherWindow(QWidget* parent = nullptr);

    // The error path of a command: runs its steps; when one fails, the rest are skipped and
    // `report` of the failure (the error message unless said otherwise) is shown in a message
    // box with only OK, or, for a save refused because another user changed or deleted the
    // row since it was read, the conflict view with it as its first text. Returns whether every
    // step ran.
    bool attempt(const std::function<void()>& steps,
                 const std::function<QString(const sql::Error&)>& report = forms::errorMessage);
    // Shows the conflict view for the shown row, whose save was refused because another user
    // changed or deleted it (sql::status::kCantLocateRow), with `report` as its first text, and
    // carries out the decision; false when no save of the row stands refused (the refusal of a
    // delete), so the report goes into a message box.
    virtual bool resolveConflict(const QString& report) = 0;
};

}  // namespace pubs::publisher_browsers
