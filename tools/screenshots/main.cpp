// screenshots FOLDER: the docs' pictures of every window of the suite, written into FOLDER as
// PNG files named after the program and the window (deskfront-edit-author.png).
//
// Each window is made and loaded as its program's main() makes it, on the configured database;
// a dialog or message box is opened as a user opens it, pictured, and closed with Escape, so
// nothing is written. Every window pictured is also checked for what a picture cannot show: a
// control a screen reader cannot name, a clipped caption. Those findings are printed, and the
// tool fails when there is one.
//
// `scripts/setup screenshots` runs it on the offscreen platform at scale 1, in a scratch home
// that holds the sample database, and passes the pictures through optipng.

#include "author_client/frm_main.h"
#include "author_editor/frm_authors.h"
#include "author_list/frm_authors.h"
#include "contracts/ado/connection.h"
#include "contracts/settings.h"
#include "batch_update/frm_main.h"
#include "code_combo_demo/frm_test_bound_combo.h"
#include "funds_transfer/frm_main.h"
#include "launcher/launcher_window.h"
#include "password_change/f_main.h"
#include "platform/forms/list_view.h"
#include "platform/forms/masked_edit.h"
#include "platform/forms/program.h"
#include "platform/forms/testing/dialog_responder.h"
#include "platform/forms/testing/form_checks.h"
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
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace pubs;

// A window as the docs show it: its client area under a plain title bar holding its icon and
// caption, as a desktop frames it. The offscreen platform draws no frames.
QImage framed(QWidget* window) {
    const QPixmap client = window->grab();
    QFont captionFont = window->font();
    captionFont.setBold(true);
    constexpr int kBorder = 1, kIcon = 16, kMargin = 6;
    const int bar = std::max(QFontMetrics(captionFont).height(), kIcon) + 2 * kMargin;
    const QPalette& palette = window->palette();

    QImage picture(client.width() + 2 * kBorder, bar + client.height() + 2 * kBorder, QImage::Format_RGB32);
    picture.fill(palette.color(QPalette::Dark));
    QPainter painter(&picture);
    const QRect title(kBorder, kBorder, client.width(), bar);
    painter.fillRect(title, palette.color(QPalette::Button).darker(108));
    window->windowIcon().paint(&painter, QRect(title.left() + kMargin, title.top() + (bar - kIcon) / 2, kIcon, kIcon));
    // Centred over the whole bar, as desktops set a caption, and clear of the icon.
    const QRect text = title.adjusted(2 * kMargin + kIcon, 0, -(2 * kMargin + kIcon), 0);
    painter.setFont(captionFont);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(window->windowTitle(), Qt::ElideRight, text.width()));
    painter.drawPixmap(kBorder, kBorder + bar, client);
    return picture;
}

class Camera {
public:
    explicit Camera(QApplication& app, const QString& folder) : app_(app), folder_(folder) {}

    // The windows that follow are the program's: its title names its message boxes and its
    // icon stands in their title bars, as its main() sets them.
    void program(const QString& title) { forms::initProgram(app_, title, forms::CommandLine::Ignored); }

    // Shows `window`, as a user first sees it, and takes it.
    void take(QWidget* window, const QString& name) {
        window->show();
        settle();
        save(window, name);
    }

    // Runs `open`, which opens a modal dialog or message box and returns once it is closed: the
    // modal is taken as it opens and closed with Escape, as the user would close it.
    void takeModal(const QString& name, const std::function<void()>& open) {
        bool taken = false;
        // Looks until the modal is there: the clicks that open it process events on the way.
        // A modal that never opens leaves no timer behind for a later one.
        QTimer grab;
        QObject::connect(&grab, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || taken)
                return;
            grab.stop();
            save(modal, name);
            taken = true;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(modal, &escape);
        });
        grab.start(10);
        open();
        if (!taken)
            report(name, QStringLiteral("no dialog opened"));
    }

    int findings() const { return findings_; }

private:
    // Lists announce appended rows from posted calls; layouts settle on posted events too.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void save(QWidget* window, const QString& name) {
        const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!framed(window).save(file, "PNG"))
            report(name, QStringLiteral("cannot write ") + file);
        for (const QString& problem : forms::accessibilityProblems(*window))
            report(name, problem);
        QList<QAbstractButton*> captioned;  // the buttons that show their caption
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly)
                captioned.append(button);
        }
        for (const QString& caption : forms::clippedCaptions(captioned))
            report(name, QStringLiteral("clipped caption: ") + caption);
        std::printf("%s\n", qPrintable(file));
    }

    void report(const QString& name, const QString& problem) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(problem));
        ++findings_;
    }

    QApplication& app_;
    QString folder_;
    int findings_ = 0;
};

// What each program's main() does before it shows its window: make it and load it.
template <class Window, class... Arguments>
std::unique_ptr<Window> loaded(Arguments&&... arguments) {
    auto window = std::make_unique<Window>(std::forward<Arguments>(arguments)...);
    window->load();
    return window;
}

void launcherWindows(Camera& camera) {
    camera.program(QStringLiteral("Pubs Suite"));
    launcher::LauncherWindow window(QCoreApplication::applicationDirPath());
    camera.take(&window, QStringLiteral("launcher"));
    camera.takeModal(QStringLiteral("launcher-settings"), [&] { forms::click(window.cmdSettings); });
}

void authorWindows(Camera& camera) {
    camera.program(QStringLiteral("Penroll"));
    camera.take(loaded<author_list::frmAuthors>().get(), QStringLiteral("penroll"));

    camera.program(QStringLiteral("Quillbench"));
    const auto quillbench = loaded<author_editor::frmAuthors>();
    camera.take(quillbench.get(), QStringLiteral("quillbench"));
    // Another user changes the shown author's city while this one types a new one: Update
    // shows the conflict view, which Escape cancels, so nothing of this user's is written.
    forms::retype(quillbench->txtCity, QStringLiteral("Oakland"));
    sql::openDriver(settings::configuredConnectInfo())
        ->prepare(QStringLiteral("update authors set city = 'Albany' where au_id = '102-45-7731'"))
        ->execute();
    camera.takeModal(QStringLiteral("quillbench-conflict"), [&] { forms::click(quillbench->cmdUpdate); });

    camera.program(QStringLiteral("Deskfront"));
    const auto deskfront = loaded<author_client::frmMain>();
    camera.take(deskfront.get(), QStringLiteral("deskfront"));
    camera.takeModal(QStringLiteral("deskfront-new-author"), [&] { forms::click(deskfront->cmdNew); });
    forms::clickItem(*deskfront->penroll, 1);
    camera.takeModal(QStringLiteral("deskfront-edit-author"), [&] { forms::click(deskfront->cmdEdit); });

    camera.program(QStringLiteral("Sheafsend"));
    const auto sheafsend = loaded<batch_update::frmMain>();
    camera.take(sheafsend.get(), QStringLiteral("sheafsend"));
    forms::clickItem(*sheafsend->penroll, 1);
    camera.takeModal(QStringLiteral("sheafsend-edit-author"),
                     [&] { forms::doubleClickItem(*sheafsend->penroll, 1); });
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
    const auto other = sql::openDriver(settings::configuredConnectInfo());
    other->prepare(QStringLiteral("update authors set city = 'Oakland' where au_id = '102-45-7731'"))->execute();
    other->prepare(QStringLiteral("delete from authors where au_id = '378-23-4479'"))->execute();
    camera.takeModal(QStringLiteral("sheafsend-conflict"), [&] { forms::click(sheafsend->cmdApply); });
}

void transactionWindows(Camera& camera) {
    camera.program(QStringLiteral("Transaction"));
    const auto window = loaded<funds_transfer::frmMain>();
    window->show();
    forms::clickItem(*window->listFrom, 0);
    forms::clickItem(*window->listTo, 1);
    forms::retype(window->maskedAmount, QStringLiteral("025.00"));
    camera.take(window.get(), QStringLiteral("transaction"));
    // Escape answers No: nothing is moved.
    camera.takeModal(QStringLiteral("transaction-confirm"), [&] { forms::click(window->cmdTransfer); });
}

void procedureWindows(Camera& camera) {
    camera.program(QStringLiteral("Treeroll"));
    const auto tree = loaded<treeroll::frmMain>();
    camera.take(tree.get(), QStringLiteral("treeroll"));
    forms::click(tree->optAuthorTitle);
    camera.take(tree.get(), QStringLiteral("treeroll-author-title"));

    camera.program(QStringLiteral("Tithelist"));
    const auto royalties = loaded<tithelist::frmMain>();
    royalties->show();
    // The message comes after the list is filled, so the window behind it shows the works.
    camera.takeModal(QStringLiteral("tithelist-message"), [&] {
        const QList<QListWidgetItem*> found = royalties->lstRoyalty->findItems(QStringLiteral("40"), Qt::MatchExactly);
        royalties->lstRoyalty->setCurrentItem(found.value(0, royalties->lstRoyalty->item(0)));
    });
    camera.take(royalties.get(), QStringLiteral("tithelist"));
}

void publisherWindows(Camera& camera) {
    const std::pair<const char*, const char*> browsers[] = {
        {"Inkhouse", "SELECT StateCode FROM States ORDER BY StateCode"},
        {"Inkhall", "spStates"},
    };
    for (const auto& [title, stateCodes] : browsers) {
        camera.program(QLatin1String(title));
        camera.take(loaded<publisher_browsers::FMain>(QLatin1String(stateCodes)).get(),
                    QString::fromLatin1(title).toLower());
    }
    camera.program(QStringLiteral("Inkbind"));
    publisher_browsers::inkbind::FMain inkbind;
    camera.take(&inkbind, QStringLiteral("inkbind"));
}

void passwordWindows(Camera& camera) {
    // The text of the password procedure's call, the programs' one difference, matters only on
    // OK, which the pictures never press.
    for (const char* title : {"Latchmark", "Latchword"}) {
        camera.program(QLatin1String(title));
        password_change::FMain window{QString()};
        camera.take(&window, QString::fromLatin1(title).toLower());
    }
}

void codepickdemoWindows(Camera& camera) {
    camera.program(QStringLiteral("Codepickdemo"));
    // A copy of the sample beside the tool, so the build's own stays as it was written.
    QTemporaryDir folder;
    const QString sample = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CodeValues.mdb"));
    QFile::copy(sample, QDir(folder.path()).filePath(QStringLiteral("CodeValues.mdb")));
    code_combo_demo::frmTestBoundCombo window(folder.path());
    window.Form_Load();
    camera.take(&window, QStringLiteral("codepickdemo"));
}

// The suite's login dialog, as a program shows it when the database refuses its login. Last:
// the sample login sa is given a password for it, which the connection is then opened without.
void loginWindow(Camera& camera) {
    camera.program(QStringLiteral("Penroll"));
    testing::changePassword(*sql::openDriver(settings::configuredConnectInfo()), {},
                            QStringLiteral("not shown in the docs"));
    camera.takeModal(QStringLiteral("login"), [] {
        ado::Connection connection;
        try {
            settings::openConfiguredConnection(connection);
        } catch (const sql::Error&) {
            // The refusal that Escape (Cancel) in the dialog ends in: what the picture is for.
        }
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    forms::prepareProgram();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    // The text cursor is drawn steadily, so a picture never catches it in a blink.
    QApplication::setCursorFlashTime(0);
    Camera camera(app, QString::fromLocal8Bit(argv[1]));
    launcherWindows(camera);
    authorWindows(camera);
    transactionWindows(camera);
    procedureWindows(camera);
    publisherWindows(camera);
    passwordWindows(camera);
    codepickdemoWindows(camera);
    loginWindow(camera);
    return camera.findings() == 0 ? 0 : 1;
}
