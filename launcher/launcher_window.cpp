#include "launcher/launcher_window.h"

#include "contracts/settings.h"
#include "platform/forms/message_boxes.h"
#include "platform/sql/error.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace pubs::launcher {

const QList<LauncherWindow::Program>& LauncherWindow::suitePrograms() {
    static const QList<Program> programs = {
        {QStringLiteral("penroll"), QStringLiteral("Penroll"), QStringLiteral("list every author")},
        {QStringLiteral("quillbench"), QStringLiteral("Quillbench"),
         QStringLiteral("edit, add and delete authors")},
        {QStringLiteral("deskfront"), QStringLiteral("Deskfront"),
         QStringLiteral("maintain authors through the author component")},
        {QStringLiteral("sheafsend"), QStringLiteral("Sheafsend"),
         QStringLiteral("edit many authors and send them in one batch")},
        {QStringLiteral("transaction"), QStringLiteral("Transaction"),
         QStringLiteral("move money between two accounts")},
        {QStringLiteral("treeroll"), QStringLiteral("Treeroll"), QStringLiteral("titles and their authors as a tree")},
        {QStringLiteral("tithelist"), QStringLiteral("Tithelist"), QStringLiteral("authors and titles by royalty")},
        {QStringLiteral("inkhouse"), QStringLiteral("Inkhouse"), QStringLiteral("browse and edit publishers")},
        {QStringLiteral("inkhall"), QStringLiteral("Inkhall"), QStringLiteral("browse and edit publishers")},
        {QStringLiteral("inkbind"), QStringLiteral("Inkbind"), QStringLiteral("publishers on a data control")},
        {QStringLiteral("latchmark"), QStringLiteral("Latchmark"), QStringLiteral("change the server password")},
        {QStringLiteral("latchword"), QStringLiteral("Latchword"), QStringLiteral("change the server password")},
        {QStringLiteral("codepickdemo"), QStringLiteral("Codepickdemo"), QStringLiteral("suspects with code-value lists")},
    };
    return programs;
}

LauncherWindow::LauncherWindow(const QString& programFolder, QWidget* parent)
    : QWidget(parent),
      lstPrograms(new QListWidget(this)),
      lblDatabase(new QLabel(this)),
      cmdOpen(new QPushButton(tr("&Open"), this)),
      cmdClose(new QPushButton(tr("&Close"), this)),
      programFolder_(programFolder) {
    setObjectName(QStringLiteral("frmLauncher"));
    setWindowTitle(QStringLiteral("Pubs Suite"));

    auto* programsLabel = new QLabel(tr("&Programs"), this);
    programsLabel->setBuddy(lstPrograms);
    lstPrograms->setObjectName(QStringLiteral("lstPrograms"));
    lstPrograms->setAccessibleName(tr("Programs"));
    for (const Program& program : suitePrograms()) {
        if (!QFileInfo(QDir(programFolder_).filePath(program.executable)).isExecutable())
            continue;
        auto* item = new QListWidgetItem(program.name + QStringLiteral(" — ") + program.purpose,
                                         lstPrograms);
        item->setData(Qt::UserRole, program.executable);
    }
    lstPrograms->setCurrentRow(0);

    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    lblDatabase->setWordWrap(true);
    lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    try {
        lblDatabase->setText(tr("Database: %1").arg(settings::describe(settings::serverSettings())));
    } catch (const sql::Error& error) {
        lblDatabase->setText(tr("Database: not usable. %1").arg(error.text()));
    }
    lblDatabase->setAccessibleName(lblDatabase->text());

    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    cmdOpen->setEnabled(lstPrograms->count() > 0);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOpen);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(programsLabel);
    layout->addWidget(lstPrograms, 1);
    layout->addWidget(lblDatabase);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(cmdOpen, &QPushButton::clicked, this, &LauncherWindow::openSelected);
    connect(lstPrograms, &QListWidget::itemActivated, this, &LauncherWindow::openSelected);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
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
