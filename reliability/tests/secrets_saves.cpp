// The saves of the secrets test (tst_secrets.cpp), made through the windows of the programs
// that write, on the configured database, as a user makes them: Quillbench updates an author,
// Sheafsend applies a batch, Deskfront edits an author through its component and Inkhouse saves
// a publisher, each giving the city the program's name, Inkbind saves a publisher's country
// through its data control, and last Latchmark changes the login's password from PUBS_PASSWORD
// to PUBS_TEST_NEW_PASSWORD. Exits 0 when every save went through without a message and the
// password was changed, else prints the messages and exits 1.

#include "author_client/frm_details.h"
#include "author_client/frm_main.h"
#include "author_editor/frm_authors.h"
#include "password_change/f_main.h"
#include "batch_update/frm_details.h"
#include "batch_update/frm_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/inkbind/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

using namespace pubs;

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    forms::initProgram(app, QStringLiteral("Pubs Suite"), forms::CommandLine::Ignored);
    forms::MessageRecorder messages;
    {
        author_editor::frmAuthors quillbench;
        quillbench.load();
        forms::retype(quillbench.txtCity, QStringLiteral("Quillbench"));
        forms::click(quillbench.cmdUpdate);
    }
    {
        batch_update::frmMain sheafsend;
        sheafsend.load();
        sheafsend.show();
        forms::DialogResponder details([](QDialog& dialog) {
            auto& d = static_cast<batch_update::frmDetails&>(dialog);
            forms::retype(d.txtCity, QStringLiteral("Sheafsend"));
            forms::click(d.cmdOK);
        });
        forms::doubleClickItem(*sheafsend.penroll, 1);
        forms::click(sheafsend.cmdApply);
    }
    {
        author_client::frmMain deskfront;
        deskfront.load();
        deskfront.show();
        forms::DialogResponder details([](QDialog& dialog) {
            auto& d = static_cast<author_client::frmDetails&>(dialog);
            forms::retype(d.txtCity, QStringLiteral("Deskfront"));
            forms::click(d.cmdOK);
        });
        forms::doubleClickItem(*deskfront.penroll, 2);
    }
    {
        publisher_browsers::FMain inkhouse(QStringLiteral("SELECT StateCode FROM States ORDER BY StateCode"));
        inkhouse.load();
        forms::retype(inkhouse.txtCity, QStringLiteral("Inkhouse"));
        inkhouse.mnuDataSave->trigger();
    }
    {
        publisher_browsers::inkbind::FMain inkbind;
        inkbind.show();
        QCoreApplication::processEvents();  // its data control opens once the window has shown
        forms::retype(inkbind.txtCountry, QStringLiteral("Inkbind"));
        inkbind.mnuDataSave->trigger();
    }
    const QList<forms::MessageRequest> saves = messages.requests();
    {
        password_change::FMain latchmark(QStringLiteral("{? = call sp_password (?,?) }"));
        latchmark.show();
        forms::retype(latchmark.txtOld, qEnvironmentVariable("PUBS_PASSWORD"));
        forms::retype(latchmark.txtNew, qEnvironmentVariable("PUBS_TEST_NEW_PASSWORD"));
        forms::retype(latchmark.txtNewConfirm, qEnvironmentVariable("PUBS_TEST_NEW_PASSWORD"));
        forms::click(latchmark.cmd[0]);
    }
    for (const forms::MessageRequest& message : messages.requests())
        std::fprintf(stderr, "%s: %s\n", qPrintable(message.title), qPrintable(message.text));
    const bool changed = messages.requests().size() == saves.size() + 1 &&
                         messages.requests().back().text == u"Password changed.";
    return saves.isEmpty() && changed ? 0 : 1;
}
