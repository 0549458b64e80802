#include "password_change/f_main.h"

#include "contracts/data_source.h"
#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_engine.h"
#include "contracts/rdo/rdo_query.h"
#include "platform/forms/error_message.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/password_box.h"
#include "platform/forms/standard_keys.h"
#include "platform/forms/twips.h"
#include "platform/sql/error.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pubs::password_change {

namespace {

const QString kDataSource = QStringLiteral("pubs");

}  // namespace

FMain::FMain(const QString& passwordCall, QWidget* parent)
    : QDialog(parent),
      lbl{new QLabel(tr("Old Password"), this), new QLabel(tr("New Password"), this),
          new QLabel(tr("Confirm New Password"), this)},
      txtOld(new QLineEdit(this)),
      txtNew(new QLineEdit(this)),
      txtNewConfirm(new QLineEdit(this)),
      cmd{new QPushButton(tr("OK"), this), new QPushButton(tr("Cancel"), this)},
      passwordCall_(passwordCall) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(tr("Change Password"));
    forms::addStandardKeys(this);
    // A fixed dialog frame with a close box only. A tool window is the kind that window managers
    // leave out of the task bar; as this program's only window it still ends the program when it
    // closes, which a tool window would not do by default.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_QuitOnClose);

    // The client area in twips, in tab order.
    const forms::Placement layout[] = {
        {lbl[0], "lbl(0)", 180, 180, 1905, 195},
        {txtOld, "txtOld", 180, 450, 1905, 315},
        {lbl[1], "lbl(1)", 180, 900, 1905, 195},
        {txtNew, "txtNew", 180, 1170, 1905, 315},
        {lbl[2], "lbl(2)", 180, 1620, 1815, 195},
        {txtNewConfirm, "txtNewConfirm", 180, 1890, 1905, 315},
        {cmd[0], "cmd(0)", 2970, 360, 1185, 465},
        {cmd[1], "cmd(1)", 2970, 1080, 1185, 465},
    };
    forms::layOutWindow(this, 4530, 2580, layout, forms::WindowSizing::Fixed);
    forms::placeWindowTwips(this, 1665, 2325);
    const std::array<QLineEdit*, 3> boxes = {txtOld, txtNew, txtNewConfirm};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        forms::labelBox(lbl[i], boxes[i]);
        forms::makePasswordBox(boxes[i]);
    }

    // Enter presses OK from any box (a focused button presses itself); Esc presses Cancel.
    cmd[0]->setDefault(true);
    for (int index = 0; index < int(cmd.size()); ++index)
        connect(cmd[index], &QPushButton::clicked, this, [this, index] { cmdClick(index); });
    txtOld->setFocus();
}

void FMain::done(int result) {
    for (QLineEdit* box : {txtOld, txtNew, txtNewConfirm})
        forms::wipePasswordBox(box);
    QDialog::done(result);
}

void FMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmd[1]->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FMain::cmdClick(int index) {
    // The error path: a failed step skips the rest and is shown; the dialog stays as it was.
    try {
        const QString caption = cmd[index]->text();
        // The captions as the buttons show them, in the user's language.
        if (caption == tr("OK"))
            ChangePassword();
        else if (caption == tr("Cancel"))
            close();
    } catch (const sql::Error& error) {
        forms::showMessage(this, forms::errorMessage(error));
    }
}

void FMain::ChangePassword() {
    if (txtNew->text() != txtNewConfirm->text()) {
        forms::showMessage(this, tr("New passwords do not match."));
        forms::wipePasswordBox(txtNew);
        forms::wipePasswordBox(txtNewConfirm);
        txtNew->setFocus();
        return;
    }
    if (CallPasswordProcedure(txtOld->text(), txtNew->text())) {
        forms::showMessage(this, tr("Password changed."));
        close();
    } else {
        forms::showMessage(this, tr("Unable to change password."));
    }
}

// One attempt, on a connection and a query of its own that go when it returns. True when the
// procedure returned 0; no value at all is no success.
bool FMain::CallPasswordProcedure(const QString& oldPassword, const QString& newPassword) const {
    rdo::rdoConnection cn = rdo::engine().rdoEnvironments(0).OpenConnection(kDataSource);
    rdo::rdoQuery query = cn.CreateQuery({}, passwordCall_);
    query.rdoParameters(0).SetDirection(rdo::rdParamReturnValue);
    query.rdoParameters(1).SetDirection(rdo::rdParamInput);
    query.rdoParameters(2).SetDirection(rdo::rdParamInput);
    query.rdoParameters(1).SetValue(oldPassword);
    query.rdoParameters(2).SetValue(newPassword);
    query.Execute();
    const QVariant returned = query.rdoParameters(0).Value();
    if (returned.isNull() || returned.toLongLong() != 0)
        return false;
    settings::dataSourcePasswordChanged(kDataSource, newPassword);
    return true;
}

}  // namespace pubs::password_change
