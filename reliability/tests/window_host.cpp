// One program's main window started in this process as the program starts it (its load handler,
// then show), for the bad-files test (tst_bad_files.cpp), which has to read what the program
// told the user: every message box is answered OK and printed on standard output as
// "message: <text>", and the launcher's lines about the database and the data source as
// "database: <text>" and "data source: <text>". The window keeps its place as in the program;
// the host ends once it has shown.
//
//   window_host PROGRAM             penroll, quillbench, deskfront, sheafsend, transaction,
//                                   treeroll, tithelist, inkhouse, inkhall, inkbind or pubs-suite
//   window_host codepickdemo FOLDER  with FOLDER as the program's folder, where it reads
//                                   CodeValues.mdb

#include "author_client/frm_main.h"
#include "author_editor/frm_authors.h"
#include "author_list/frm_authors.h"
#include "batch_update/frm_main.h"
#include "code_combo_demo/frm_test_bound_combo.h"
#include "funds_transfer/frm_main.h"
#include "launcher/launcher_window.h"
#include "platform/forms/program.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/window_place.h"
#include "procedure_clients/tithelist/frm_main.h"
#include "procedure_clients/treeroll/frm_main.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/inkbind/frm_main.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace pubs;

namespace {

template <class Window>
std::unique_ptr<QWidget> loaded(std::unique_ptr<Window> window) {
    window->load();
    return window;
}

// The programs by executable name: their title and their window, loaded.
const std::map<QString, std::pair<QString, std::function<std::unique_ptr<QWidget>()>>>& programs() {
    static const std::map<QString, std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> table{
        {QStringLiteral("penroll"), {QStringLiteral("Penroll"), [] { return loaded(std::make_unique<author_list::frmAuthors>()); }}},
        {QStringLiteral("quillbench"), {QStringLiteral("Quillbench"), [] { return loaded(std::make_unique<author_editor::frmAuthors>()); }}},
        {QStringLiteral("deskfront"), {QStringLiteral("Deskfront"), [] { return loaded(std::make_unique<author_client::frmMain>()); }}},
        {QStringLiteral("sheafsend"), {QStringLiteral("Sheafsend"), [] { return loaded(std::make_unique<batch_update::frmMain>()); }}},
        {QStringLiteral("transaction"), {QStringLiteral("Transaction"), [] { return loaded(std::make_unique<funds_transfer::frmMain>()); }}},
        {QStringLiteral("inkhouse"), {QStringLiteral("Inkhouse"), [] {
             return loaded(std::make_unique<publisher_browsers::FMain>(
                 QStringLiteral("SELECT StateCode FROM States ORDER BY StateCode")));
         }}},
        {QStringLiteral("inkhall"), {QStringLiteral("Inkhall"), [] {
             return loaded(std::make_unique<publisher_browsers::FMain>(QStringLiteral("spStates")));
         }}},
        // Its data control opens when the window shows.
        {QStringLiteral("inkbind"), {QStringLiteral("Inkbind"), []() -> std::unique_ptr<QWidget> {
             return std::make_unique<publisher_browsers::inkbind::FMain>();
         }}},
        {QStringLiteral("treeroll"), {QStringLiteral("Treeroll"), [] { return loaded(std::make_unique<treeroll::frmMain>()); }}},
        {QStringLiteral("tithelist"), {QStringLiteral("Tithelist"), [] { return loaded(std::make_unique<tithelist::frmMain>()); }}},
        {QStringLiteral("codepickdemo"), {QStringLiteral("Codepickdemo"), []() -> std::unique_ptr<QWidget> {
             auto window = std::make_unique<code_combo_demo::frmTestBoundCombo>(QCoreApplication::arguments().value(2));
             window->Form_Load();
             return window;
         }}},
        {QStringLiteral("pubs-suite"), {QStringLiteral("Pubs Suite"), []() -> std::unique_ptr<QWidget> {
             auto window = std::make_unique<launcher::LauncherWindow>(QCoreApplication::applicationDirPath());
             std::printf("database: %s\n", qPrintable(window->lblDatabase->text()));
             std::printf("data source: %s\n", qPrintable(window->lblDataSource->text()));
             return window;
         }}},
    };
    return table;
}

}  // namespace

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    const auto program = programs().find(app.arguments().value(1));
    if (program == programs().end()) {
        std::fprintf(stderr, "usage: window_host PROGRAM\n");
        return 2;
    }
    forms::initProgram(app, program->second.first, forms::CommandLine::Ignored);
    forms::setMessageResponder([](const forms::MessageRequest& request) {
        std::printf("message: %s\n", qPrintable(request.text));
        std::fflush(stdout);
        return forms::Answer::Ok;
    });
    const std::unique_ptr<QWidget> window = program->second.second();
    forms::keepWindowPlace(*window);
    window->show();
    QCoreApplication::processEvents();
    return 0;
}
