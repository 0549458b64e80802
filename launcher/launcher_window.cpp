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
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace pubs::launcher {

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
    for (const Program& program : suitePrograms()) {
        if (!QFileInfo(QDir(programFolder_).filePath(program.executable)).isExecutable())
            continue;
        auto* item = new QListWidgetItem(forms::programIcon(program.executable),
                                         program.name + QStringLiteral(" — ") + program.purpose,
                                         lstPrograms);
        item->setData(Qt::UserRole, program.executable);
    }
    lstPrograms->setCurrentRow(0);

    for (QLabel* label : {lblDatabase, lblDataSource}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDataSource->setObjectName(QStringLiteral("lblDataSource"));
    showDatabases();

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
    resize(520, 420);

    connect(cmdOpen, &QPushButton::clicked, this, &LauncherWindow::openSelected);
    connect(lstPrograms, &QListWidget::itemActivated, this, &LauncherWindow::openSelected);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSettings, &QPushButton::clicked, this, &LauncherWindow::openSettings);
    connect(settingsShortcut, &QShortcut::activated, this, &LauncherWindow::openSettings);
}

void LauncherWindow::showDatabases() {
    try {
        const settings::ServerSettings server = settings::serverSettings();
        QString line = tr("Database: %1").arg(settings::describe(server));
        // Said here, before a program fails on it.
        if (server.embedded() && settings::missingEmbeddedDatabase(server.location))
            line += tr(" (not found)");
        lblDatabase->setText(line);
    } catch (const sql::Error& error) {
        lblDatabase->setText(tr("Database: not usable. %1").arg(error.text()));
    }
    lblDatabase->setAccessibleName(lblDatabase->text());
    lblDataSource->setText(settings::describeDataSource(QStringLiteral("pubs")));
    lblDataSource->setAccessibleName(lblDataSource->text());
}

void LauncherWindow::openSettings() {
    SettingsDialog dialog(this);
    forms::execModal(&dialog);
    // Define data source writes at once, so a dialog cancelled after it has changed what the
    // remote-data programs use too.
    showDatabases();
}

void LauncherWindow::openSelected() {
    const QListWidgetItem* item = lstPrograms->currentItem();
    if (!item)
        return;
    const QString path = QDir(programFolder_).filePath(item->data(Qt::UserRole).toString());
    if (!QProcess::startDetached(path, {}))
        forms::showMessage(this, tr("%1 could not be started.").arg(QDir::toNativeSeparators(path)),
                           forms::Buttons::Ok, forms::Icon::Warning);
}

}  // namespace pubs::launcher
