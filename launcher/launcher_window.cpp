#include "launcher/launcher_window.h"

#include "contracts/data_source.h"
#include "contracts/settings.h"
#include "launcher/settings_dialog.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/program.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace pubs::launcher {

namespace {

const QString kDataSource = QStringLiteral("pubs");

// The login whose password the programs that change one change, when it is the embedded
// database's: they open the data source pubs, which is the suite's database where odbc.ini
// defines none. Empty otherwise, and when the settings or odbc.ini cannot be read.
QString embeddedLogin(const std::optional<settings::ServerSettings>& server) {
    if (!server || !server->embedded())
        return {};
    try {
        return settings::dataSourceDefined(kDataSource) ? QString() : server->user;
    } catch (const sql::Error&) {
        return {};  // the data source line says what is wrong
    }
}

}  // namespace

LauncherWindow::LauncherWindow(const QString& programFolder, QWidget* parent)
    : QWidget(parent),
      lstPrograms(new QListWidget(this)),
      lblDatabase(new QLabel(this)),
      lblDataSource(new QLabel(this)),
      cmdSettings(new QPushButton(tr("&Settings…"), this)),
      cmdOpen(new QPushButton(tr("&Open"), this)),
      cmdClose(new QPushButton(tr("&Close"), this)),
      programFolder_(programFolder) {
    setObjectName(QStringLiteral("frmLauncher"));
    setWindowTitle(QStringLiteral("Pubs Suite"));
    // The launcher's page is launcher.md, not one named after its title.
    forms::setHelpPage(QStringLiteral("launcher"));
    forms::addStandardKeys(this);

    auto* programsLabel = new QLabel(tr("&Programs"), this);
    programsLabel->setBuddy(lstPrograms);
    lstPrograms->setObjectName(QStringLiteral("lstPrograms"));
    lstPrograms->setAccessibleName(tr("Programs"));
    lstPrograms->setIconSize(QSize(32, 32));
    // Its size hint holds every program, so the window's first size shows them all.
    lstPrograms->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (const Program& program : suitePrograms()) {
        if (!QFileInfo(QDir(programFolder_).filePath(program.executable)).isExecutable())
            continue;
        auto* item = new QListWidgetItem(forms::programIcon(program.executable), QString(), lstPrograms);
        item->setData(Qt::UserRole, program.executable);
        listed_.append(program);
    }
    lstPrograms->setCurrentRow(0);

    for (QLabel* label : {lblDatabase, lblDataSource}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDataSource->setObjectName(QStringLiteral("lblDataSource"));

    cmdSettings->setObjectName(QStringLiteral("cmdSettings"));
    // The desktops' shortcut for a program's settings.
    auto* settingsShortcut = new QShortcut(this);
    settingsShortcut->setKeys(forms::standardShortcuts(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    cmdSettings->setToolTip(tr("Settings (%1)").arg(settingsShortcut->key().toString(QKeySequence::NativeText)));
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    cmdOpen->setEnabled(lstPrograms->count() > 0);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSettings);
    buttons->addStretch();
    buttons->addWidget(cmdOpen);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(programsLabel);
    layout->addWidget(lstPrograms, 1);
    layout->addWidget(lblDatabase);
    layout->addWidget(lblDataSource);
    layout->addLayout(buttons);
    showDatabases();

    connect(cmdOpen, &QPushButton::clicked, this, &LauncherWindow::openSelected);
    connect(lstPrograms, &QListWidget::itemActivated, this, &LauncherWindow::openSelected);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSettings, &QPushButton::clicked, this, &LauncherWindow::openSettings);
    connect(settingsShortcut, &QShortcut::activated, this, &LauncherWindow::openSettings);
}

void LauncherWindow::showDatabases() {
    std::optional<settings::ServerSettings> server;
    try {
        server = settings::serverSettings();
        QString line = tr("Database: %1").arg(settings::describe(*server));
        // Said here, before a program fails on it.
        if (server->embedded() && settings::missingEmbeddedDatabase(server->location))
            line += tr(" (not found)");
        lblDatabase->setText(line);
    } catch (const sql::Error& error) {
        lblDatabase->setText(tr("Database: not usable. %1").arg(error.text()));
    }
    lblDatabase->setAccessibleName(lblDatabase->text());
    lblDataSource->setText(settings::describeDataSource(kDataSource));
    lblDataSource->setAccessibleName(lblDataSource->text());

    const QString login = embeddedLogin(server);
    for (int row = 0; row < listed_.size(); ++row) {
        const Program& program = listed_[row];
        QString text = tr("%1 — %2").arg(program.name, tr(program.purpose));
        if (program.changesLogin && !login.isEmpty())
            text += u'\n' + tr("The embedded database is in use: the password of its login %1 is changed.").arg(login);
        lstPrograms->item(row)->setText(text);
    }
    showEveryProgram();
}

void LauncherWindow::showEveryProgram() {
    // The list's size hint holds every program (AdjustToContents); the labels below it wrap.
    const int width = std::max(isVisible() ? this->width() : 0, sizeHint().width());
    const int height = std::max(isVisible() ? this->height() : 0,
                                hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    const QSize screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableSize();
    resize(std::min(width, screen.width()), std::min(height, screen.height()));
}

void LauncherWindow::openSettings() {
    SettingsDialog dialog(sessionPassword_, this);
    forms::execModal(&dialog);
    // Define data source writes at once, so a dialog cancelled after it has changed what the
    // remote-data programs use too.
    showDatabases();
}

void LauncherWindow::openSelected() {
    const QListWidgetItem* item = lstPrograms->currentItem();
    if (!item)
        return;
    // Built the same way as in the constructor's isExecutable check, so both look at the same
    // file.
    const QString path = QDir(programFolder_).filePath(item->data(Qt::UserRole).toString());
    // A detached process runs on after the launcher closes. The result tells only whether it could
    // be started, not how it ends.
    if (!QProcess::startDetached(path, {}))
        forms::showMessage(this, tr("%1 could not be started.").arg(QDir::toNativeSeparators(path)),
                           forms::Buttons::Ok, forms::Icon::Warning);
}

}  // namespace pubs::launcher
