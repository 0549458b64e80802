#include "tools/screenshots/window_tour.h"

#include "author_client/frm_main.h"
#include "author_editor/frm_authors.h"
#include "author_list/frm_authors.h"
#include "batch_update/frm_main.h"
#include "code_combo_demo/frm_test_bound_combo.h"
#include "contracts/ado/connection.h"
#include "contracts/settings.h"
#include "funds_transfer/frm_main.h"
#include "launcher/launcher_window.h"
#include "password_change/f_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/masked_edit.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/error.h"
#include "platform/sql/provider.h"
#include "platform/sql/testing/test_login.h"
#include "procedure_clients/tithelist/frm_main.h"
#include "procedure_clients/treeroll/frm_main.h"
#include "publisher_browsers/frm_main.h"
#include "publisher_browsers/inkbind/frm_main.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <utility>

namespace pubs::tools {

namespace {

// Lists announce appended rows from posted calls; layouts settle on posted events too.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What each program's main() does before it shows its window: make it and load it.
template <class Window, class... Arguments>
std::unique_ptr<Window> loaded(Arguments&&... arguments) {
    auto window = std::make_unique<Window>(std::forward<Arguments>(arguments)...);
    window->load();
    return window;
}

void launcherWindows(WindowTour& tour) {
    tour.program(QStringLiteral("Pubs Suite"));
    launcher::LauncherWindow window(QCoreApplication::applicationDirPath());
    tour.take(&window, QStringLiteral("launcher"));
    tour.takeModal(QStringLiteral("launcher-settings"), [&] { forms::click(window.cmdSettings); });
}

void authorWindows(WindowTour& tour) {
    tour.program(QStringLiteral("Penroll"));
    tour.take(loaded<author_list::frmAuthors>().get(), QStringLiteral("penroll"));

    tour.program(QStringLiteral("Quillbench"));
    tour.take(loaded<author_editor::frmAuthors>().get(), QStringLiteral("quillbench"));

    tour.program(QStringLiteral("Deskfront"));
    const auto deskfront = loaded<author_client::frmMain>();
    tour.take(deskfront.get(), QStringLiteral("deskfront"));
    tour.takeModal(QStringLiteral("deskfront-new-author"), [&] { forms::click(deskfront->cmdNew); });
    forms::clickItem(*deskfront->penroll, 1);
    tour.takeModal(QStringLiteral("deskfront-edit-author"), [&] { forms::click(deskfront->cmdEdit); });

    tour.program(QStringLiteral("Sheafsend"));
    const auto sheafsend = loaded<batch_update::frmMain>();
    tour.take(sheafsend.get(), QStringLiteral("sheafsend"));
    forms::clickItem(*sheafsend->penroll, 1);
    tour.takeModal(QStringLiteral("sheafsend-edit-author"),
                   [&] { forms::doubleClickItem(*sheafsend->penroll, 1); });
}

void transactionWindows(WindowTour& tour) {
    tour.program(QStringLiteral("Transaction"));
    const auto window = loaded<funds_transfer::frmMain>();
    window->show();
    forms::clickItem(*window->listFrom, 0);
    forms::clickItem(*window->listTo, 1);
    forms::retype(window->maskedAmount, QStringLiteral("025.00"));
    tour.take(window.get(), QStringLiteral("transaction"));
    // Escape answers No: nothing is moved.
    tour.takeModal(QStringLiteral("transaction-confirm"), [&] { forms::click(window->cmdTransfer); });
}

void procedureWindows(WindowTour& tour) {
    tour.program(QStringLiteral("Treeroll"));
    const auto tree = loaded<treeroll::frmMain>();
    tour.take(tree.get(), QStringLiteral("treeroll"));
    forms::click(tree->optAuthorTitle);
    tour.take(tree.get(), QStringLiteral("treeroll-author-title"));

    tour.program(QStringLiteral("Tithelist"));
    const auto royalties = loaded<tithelist::frmMain>();
    royalties->show();
    // The message comes after the list is filled, so the window behind it shows the works.
    tour.takeModal(QStringLiteral("tithelist-message"), [&] {
        const QList<QListWidgetItem*> found = royalties->lstRoyalty->findItems(QStringLiteral("40"), Qt::MatchExactly);
        royalties->lstRoyalty->setCurrentItem(found.value(0, royalties->lstRoyalty->item(0)));
    });
    tour.take(royalties.get(), QStringLiteral("tithelist"));
}

void publisherWindows(WindowTour& tour) {
    const std::pair<const char*, const char*> browsers[] = {
        {"Inkhouse", "SELECT StateCode FROM States ORDER BY StateCode"},
        {"Inkhall", "spStates"},
    };
    for (const auto& [title, stateCodes] : browsers) {
        tour.program(QLatin1String(title));
        tour.take(loaded<publisher_browsers::FMain>(QLatin1String(stateCodes)).get(),
                    QString::fromLatin1(title).toLower());
    }
    tour.program(QStringLiteral("Inkbind"));
    publisher_browsers::inkbind::FMain inkbind;
    tour.take(&inkbind, QStringLiteral("inkbind"));
}

void passwordWindows(WindowTour& tour) {
    // The text of the password procedure's call, the programs' one difference, matters only on
    // OK, which the pictures never press.
    for (const char* title : {"Latchmark", "Latchword"}) {
        tour.program(QLatin1String(title));
        password_change::FMain window{QString()};
        tour.take(&window, QString::fromLatin1(title).toLower());
    }
}

void codepickdemoWindows(WindowTour& tour) {
    tour.program(QStringLiteral("Codepickdemo"));
    // A copy of the sample beside the tool, so the build's own stays as it was written.
    QTemporaryDir folder;
    const QString sample = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CodeValues.mdb"));
    QFile::copy(sample, QDir(folder.path()).filePath(QStringLiteral("CodeValues.mdb")));
    code_combo_demo::frmTestBoundCombo window(folder.path());
    window.Form_Load();
    tour.take(&window, QStringLiteral("codepickdemo"));
}

// The conflict views, after the other windows: another user's changes stay in the data.
void conflictWindows(WindowTour& tour) {
    const auto other = sql::openDriver(settings::configuredConnectInfo());
    tour.program(QStringLiteral("Quillbench"));
    const auto quillbench = loaded<author_editor::frmAuthors>();
    quillbench->show();
    // Another user changes the shown author's city while this one types a new one: Update
    // shows the conflict view, which Escape cancels, so nothing of this user's is written.
    forms::retype(quillbench->txtCity, QStringLiteral("Oakland"));
    other->prepare(QStringLiteral("update authors set city = 'Albany' where au_id = '102-45-7731'"))->execute();
    tour.takeModal(QStringLiteral("quillbench-conflict"), [&] { forms::click(quillbench->cmdUpdate); });

    tour.program(QStringLiteral("Sheafsend"));
    const auto sheafsend = loaded<batch_update::frmMain>();
    sheafsend->show();
    // Two authors edited while another user changes one of the same values and deletes the
    // other author: Apply shows the conflict view, which Escape cancels.
    const std::pair<const char*, const char*> edits[] = {{"102-45-7731", "Alameda"}, {"378-23-4479", "Somerville"}};
    for (const auto& [id, city] : edits) {
        forms::DialogResponder details([city = city](QDialog& dialog) {
            forms::retype(dialog.findChild<QLineEdit*>(QStringLiteral("txtCity")), QLatin1String(city));
            forms::click(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")));
        });
        forms::doubleClickItem(*sheafsend->penroll, sheafsend->penroll->find(QLatin1String(id)));
    }
    other->prepare(QStringLiteral("update authors set city = 'Oakland' where au_id = '102-45-7731'"))->execute();
    other->prepare(QStringLiteral("delete from authors where au_id = '378-23-4479'"))->execute();
    tour.takeModal(QStringLiteral("sheafsend-conflict"), [&] { forms::click(sheafsend->cmdApply); });
}

// The suite's login dialog, as a program shows it when the database refuses its login. Last:
// the sample login sa is given a password for it, which the connection is then opened without.
void loginWindow(WindowTour& tour) {
    tour.program(QStringLiteral("Penroll"));
    testing::changePassword(*sql::openDriver(settings::configuredConnectInfo()), {},
                            QStringLiteral("not shown in the docs"));
    tour.takeModal(QStringLiteral("login"), [] {
        ado::Connection connection;
        try {
            settings::openConfiguredConnection(connection);
        } catch (const sql::Error&) {
            // The refusal that Escape (Cancel) in the dialog ends in: what the picture is for.
        }
    });
}

}  // namespace

void WindowTour::run() {
    launcherWindows(*this);
    authorWindows(*this);
    transactionWindows(*this);
    procedureWindows(*this);
    publisherWindows(*this);
    passwordWindows(*this);
    codepickdemoWindows(*this);
    conflictWindows(*this);
    loginWindow(*this);
}

void WindowTour::program(const QString& title) {
    forms::initProgram(app_, title, forms::CommandLine::Ignored);
}

void WindowTour::take(QWidget* window, const QString& name) {
    window->show();
    settle();
    look(window, name);
}

void WindowTour::takeModal(const QString& name, const std::function<void()>& open) {
    bool taken = false;
    // Looks until the modal is there: the clicks that open it process events on the way. A
    // modal that never opens leaves no timer behind for a later one.
    QTimer grab;
    QObject::connect(&grab, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || taken)
            return;
        grab.stop();
        look(modal, name);
        taken = true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    grab.start(10);
    open();
    if (!taken)
        report(name, QStringLiteral("no dialog opened"));
}

QString useDarkLook(QApplication& app) {
    if (QStyleFactory::keys().contains(QStringLiteral("Adwaita-Dark"), Qt::CaseInsensitive)) {
        app.setStyle(QStyleFactory::create(QStringLiteral("Adwaita-Dark")));
        app.setPalette(app.style()->standardPalette());
        return QStringLiteral("Adwaita-Dark");
    }
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), highlight(53, 132, 228);
    for (const auto& [role, colour] : {std::pair{QPalette::Window, window}, {QPalette::Base, base},
                                       {QPalette::AlternateBase, window}, {QPalette::Button, window},
                                       {QPalette::WindowText, text}, {QPalette::Text, text},
                                       {QPalette::ButtonText, text}, {QPalette::Highlight, highlight},
                                       {QPalette::HighlightedText, QColor(Qt::white)},
                                       {QPalette::ToolTipBase, base}, {QPalette::ToolTipText, text}})
        dark.setColor(role, colour);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    app.setPalette(dark);
    return QStringLiteral("Fusion, dark");
}

}  // namespace pubs::tools
