/*
 * Fills its boxes from the stored server settings, reads them back into one ServerSettings value,
 * and acts on that value: OK writes it, Test connection tries it, and Define data source builds
 * the ODBC data source from it. These three start with checkedSettings(), which turns the BadInput
 * thrown by shownSettings() into a message, puts the focus in the box at fault and returns
 * nothing, so the action ends there. The provider chosen decides which boxes are enabled and how
 * the location is read. While a test runs, testing_ makes closeEvent() refuse to close the window.
 */
#include "launcher/settings_dialog.h"

#include "contracts/data_source.h"
#include "launcher/connection_test.h"
#include "platform/forms/layout.h"
#include "platform/forms/message_boxes.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/forms/standard_keys.h"
#include "platform/sql/error.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace pubs::launcher {

namespace {

// The provider names as the settings hold them. They are the data of the items in cboProvider,
// apart from the translated captions, so code compares currentData() with them and not the text
// shown.
const QString kSqlite = QStringLiteral("SQLite");
const QString kPostgres = QStringLiteral("PostgreSQL");
const QString kSqlServer = QStringLiteral("SQLOLEDB.1");
const QString kDataSource = QStringLiteral("pubs");

// A value the dialog cannot use, and the box to correct it in.
struct BadInput {
    // Belongs to the dialog and is only borrowed here, so that checkedSettings() can give it the
    // focus.
    QWidget* box;
    QString message;
};

// Serves only the placeholder of the port box: the number is not put into the location, which goes
// without a port when the box is empty. Providers other than SQL Server get 5432.
QString defaultPort(const QString& provider) {
    return provider == kSqlServer ? QStringLiteral("1433") : QStringLiteral("5432");
}

// The first message says in plain words what failed and what to do; the provider's own
// messages follow.
QString failureText(const sql::Error& error) {
    // The first record is the plain message, so the loop below starts at 1. Records that are blank
    // once trimmed are dropped, and with none left the heading is left out too. Records "Cannot
    // connect", " timed out " and " " give "Cannot connect", an empty line, the heading and "timed
    // out".
    QString text = error.first().description;
    QStringList provider;
    for (qsizetype i = 1; i < error.records().size(); ++i)
        provider.append(error.records()[i].description.trimmed());
    provider.removeAll(QString());
    if (!provider.isEmpty())
        text += QStringLiteral("\n\n") + SettingsDialog::tr("The provider's messages:") + u'\n' +
                provider.join(u'\n');
    return text;
}

}  // namespace

// The controls are members created with the dialog as parent, which deletes them. C++ initializes
// members in the order the class declares them, not the order of this list, so the tab order is
// changed in the header. The dialog keeps a reference to `session`, which must outlive it.
SettingsDialog::SettingsDialog(SessionPassword& session, QWidget* parent)
    : QDialog(parent),
      lblProblem(new QLabel(this)),
      cboProvider(new QComboBox(this)),
      txtFile(new QLineEdit(this)),
      cmdBrowse(new QPushButton(tr("B&rowse…"), this)),
      txtHost(new QLineEdit(this)),
      txtPort(new QLineEdit(this)),
      txtUser(new QLineEdit(this)),
      txtDatabase(new QLineEdit(this)),
      cmdTest(new QPushButton(tr("&Test connection"), this)),
      lblDataSource(new QLabel(this)),
      cmdDefineDataSource(new QPushButton(tr("Define data &source"), this)),
      cmdOK(new QPushButton(tr("OK"), this)),
      cmdCancel(new QPushButton(tr("Cancel"), this)),
      session_(session) {
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Pubs Suite Settings"));
    forms::addStandardKeys(this);

    // Created in tab order: the focus chain follows the order of creation.
    cboProvider->setObjectName(QStringLiteral("cboProvider"));
    cboProvider->addItem(tr("Embedded database (SQLite)"), kSqlite);
    cboProvider->addItem(tr("PostgreSQL"), kPostgres);
    cboProvider->addItem(tr("SQL Server (SQLOLEDB.1)"), kSqlServer);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtHost->setToolTip(tr("A host name, an address, or for PostgreSQL the folder of its socket"));
    txtPort->setObjectName(QStringLiteral("txtPort"));
    // The validator stops letters and numbers above 65535 as they are typed, but a 0 can stand in
    // the box as unfinished input; shownSettings() therefore has the whole location parsed as
    // well.
    txtPort->setValidator(new QIntValidator(1, 65535, txtPort));
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtDatabase->setObjectName(QStringLiteral("txtDatabase"));
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    lblDataSource->setObjectName(QStringLiteral("lblDataSource"));
    lblDataSource->setWordWrap(true);
    lblDataSource->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cmdDefineDataSource->setObjectName(QStringLiteral("cmdDefineDataSource"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const auto caption = [this](const char* name, const QString& text, QWidget* box) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        forms::labelBox(label, box);
        return label;
    };
    auto* fields = new QGridLayout;
    // Captions stand in the even rows, each with its box in the row below. Spare width is shared 3
    // to 2 between the columns.
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->addWidget(caption("lblProvider", tr("&Provider:"), cboProvider), 0, 0, 1, 2);
    fields->addWidget(cboProvider, 1, 0, 1, 2);
    fields->addWidget(caption("lblFile", tr("Database &file:"), txtFile), 2, 0, 1, 2);
    fields->addWidget(txtFile, 3, 0);
    fields->addWidget(cmdBrowse, 3, 1, Qt::AlignLeft);
    fields->addWidget(caption("lblHost", tr("&Host:"), txtHost), 4, 0);
    fields->addWidget(caption("lblPort", tr("P&ort:"), txtPort), 4, 1);
    fields->addWidget(txtHost, 5, 0);
    fields->addWidget(txtPort, 5, 1);
    fields->addWidget(caption("lblUser", tr("&User name:"), txtUser), 6, 0);
    fields->addWidget(caption("lblDatabase", tr("Database &name:"), txtDatabase), 6, 1);
    fields->addWidget(txtUser, 7, 0);
    fields->addWidget(txtDatabase, 7, 1);

    auto* test = new QHBoxLayout;
    test->addWidget(cmdTest);
    test->addStretch();

    auto* dataSource = new QGroupBox(tr("Data source pubs of the remote-data programs"), this);
    dataSource->setObjectName(QStringLiteral("fraDataSource"));
    auto* dataSourceLayout = new QVBoxLayout(dataSource);
    dataSourceLayout->addWidget(lblDataSource);
    auto* define = new QHBoxLayout;
    define->addWidget(cmdDefineDataSource);
    define->addStretch();
    dataSourceLayout->addLayout(define);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProblem);
    layout->addLayout(fields);
    layout->addLayout(test);
    layout->addWidget(dataSource);
    layout->addStretch();
    layout->addLayout(buttons);

    // A settings file that cannot be read does not keep the dialog from opening: the reason stays
    // visible at the top and the boxes get defaults. The label is hidden only once the settings
    // have been read and shown.
    try {
        showSettings(settings::serverSettings());
        lblProblem->hide();
    } catch (const sql::Error& error) {
        lblProblem->setText(tr("%1\nOK replaces the file with the settings below.").arg(error.first().description));
        setAccessibleDescription(lblProblem->text());  // read out as the dialog opens
        showSettings({kSqlite, settings::defaultEmbeddedDatabasePath(), QStringLiteral("sa"),
                      QStringLiteral("pubs")});
    }
    showDataSource();
    // Measured after the texts are in, as they change the size hint. A hint 430 wide gives 520;
    // one of 610 stays 610.
    resize(qMax(sizeHint().width(), 520), sizeHint().height());

    // Connected after the boxes are filled, so the index set in showSettings() does not reach
    // providerChanged() through the signal; showSettings() calls it directly.
    connect(cboProvider, &QComboBox::currentIndexChanged, this, &SettingsDialog::providerChanged);
    connect(cmdBrowse, &QPushButton::clicked, this, &SettingsDialog::browse);
    connect(cmdTest, &QPushButton::clicked, this, &SettingsDialog::testConnection);
    connect(cmdDefineDataSource, &QPushButton::clicked, this, &SettingsDialog::defineDataSource);
    connect(cmdOK, &QPushButton::clicked, this, &SettingsDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &SettingsDialog::reject);
}

void SettingsDialog::showSettings(const settings::ServerSettings& server) {
    int index = cboProvider->findData(server.provider);
    // The name serves as both caption and data, so shownSettings() returns it unchanged.
    if (index < 0) {  // a provider the suite was given besides its own
        cboProvider->addItem(server.provider, server.provider);
        index = cboProvider->count() - 1;
    }
    cboProvider->setCurrentIndex(index);
    if (server.embedded()) {
        txtFile->setText(QDir::toNativeSeparators(server.location));
    } else {
        // Gives the disabled file box a usable path, ready if the user switches to the embedded
        // database.
        txtFile->setText(QDir::toNativeSeparators(settings::defaultEmbeddedDatabasePath()));
        try {
            const settings::ServerAddress address = settings::parseServerLocation(server.location);
            txtHost->setText(address.host);
            txtPort->setText(address.port);
        } catch (const sql::Error&) {
            // The port box is left empty, so shownSettings() takes this text as the whole location
            // again and does not add a second port to it.
            txtHost->setText(server.location);  // shown as it stands; OK and Test say what is wrong
        }
    }
    txtUser->setText(server.user);
    txtDatabase->setText(server.database);
    // Needed even when the index did not change, as with SQLite at index 0, since the boxes must
    // be enabled or disabled to match the first provider shown.
    providerChanged();
}

// Enables the boxes the chosen provider uses. Disabled boxes keep their text, so switching to
// another provider and back loses nothing. The user name stays enabled for every provider.
void SettingsDialog::providerChanged() {
    const QString provider = cboProvider->currentData().toString();
    const bool embedded = provider == kSqlite;
    for (QWidget* box : {static_cast<QWidget*>(txtFile), static_cast<QWidget*>(cmdBrowse)})
        box->setEnabled(embedded);
    for (QWidget* box : {txtHost, txtPort, txtDatabase})
        box->setEnabled(!embedded);
    txtPort->setPlaceholderText(embedded ? QString() : tr("default, %1").arg(defaultPort(provider)));
    cmdDefineDataSource->setEnabled(provider == kPostgres);
    const QString why = provider == kPostgres
                            ? QString()
                            : embedded ? tr("Without a data source pubs the remote-data programs use the "
                                            "embedded database: none needs to be defined.")
                                       : tr("Data sources for a SQL Server are defined with the tools of "
                                            "its ODBC driver (FreeTDS).");
    // An empty text for PostgreSQL clears the reason left by the provider chosen before.
    cmdDefineDataSource->setToolTip(why);
    cmdDefineDataSource->setAccessibleDescription(why);
}

// Reads the boxes without changing them. The user and the database name are taken for every
// provider, so a database name in the disabled box is still written back. Host and port are
// neither read nor checked for an embedded database. An empty file box is not refused here, and
// keepsMissingDatabase() lets it pass too.
settings::ServerSettings SettingsDialog::shownSettings() const {
    settings::ServerSettings server;
    server.provider = cboProvider->currentData().toString();
    server.user = txtUser->text().trimmed();
    server.database = txtDatabase->text().trimmed();
    if (server.embedded()) {
        server.location = QDir::fromNativeSeparators(txtFile->text().trimmed());
        return server;
    }
    const QString host = txtHost->text().trimmed();
    const QString port = txtPort->text().trimmed();
    if (host.isEmpty())
        throw BadInput{txtHost, tr("Enter the server's host name or address.")};
    // A host such as /var/run/postgresql is a folder, so with 5432 in the port box it is refused
    // and the focus goes to the port.
    if (host.startsWith(u'/') && !port.isEmpty())
        throw BadInput{txtPort, tr("A socket folder takes no port: leave the port empty.")};
    // Without a port the host box may hold a whole location, as a settings file would.
    server.location = port.isEmpty() ? host : settings::serverLocation(host, port);
    try {
        settings::parseServerLocation(server.location);
    } catch (const sql::Error& error) {
        throw BadInput{port.isEmpty() ? txtHost : txtPort, error.first().description};
    }
    return server;
}

std::optional<settings::ServerSettings> SettingsDialog::checkedSettings() {
    try {
        return shownSettings();
    } catch (const BadInput& bad) {
        forms::showMessage(this, bad.message, forms::Buttons::Ok, forms::Icon::Warning);
        bad.box->setFocus();
        return std::nullopt;
    }
}

// The file is written only after the values are checked and a missing database is confirmed. If
// writing fails, the dialog stays open with what was entered.
void SettingsDialog::accept() {
    const std::optional<settings::ServerSettings> server = checkedSettings();
    if (!server || !keepsMissingDatabase(*server))
        return;
    try {
        settings::writeServerSettings(*server);
    } catch (const sql::Error& error) {
        forms::showMessage(this, error.text(), forms::Buttons::Ok, forms::Icon::Critical);
        return;
    }
    // The base class's accept() closes the dialog; an unqualified call would come back here.
    QDialog::accept();
}

// Returns true without asking for a server, for an empty location and for a file that is not
// missing.
bool SettingsDialog::keepsMissingDatabase(const settings::ServerSettings& server) {
    if (!server.embedded() || server.location.isEmpty() ||
        !settings::missingEmbeddedDatabase(server.location))
        return true;
    const QFileInfo file(server.location);
    // Both texts hold a %1 of their own, filled with the path before the sentence goes into the
    // larger text. The path is thus inserted last into its sentence, and a % in a folder's name is
    // not taken for a placeholder there. A relative name is shown as the absolute path it stands
    // for.
    const QString where = file.absoluteDir().exists()
                              ? tr("The database file %1 does not exist.")
                              : tr("The database file %1 does not exist, nor does its folder.");
    const QString text =
        tr("%1 The programs cannot open it until it does: choose an existing file, or make one with "
           "pubs-admin create-sqlite.\n\nKeep this file in the settings?")
            .arg(where.arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    // Any answer but Yes counts as No.
    if (forms::showMessage(this, text, forms::Buttons::YesNo, forms::Icon::Warning) == forms::Answer::Yes)
        return true;
    txtFile->setFocus();
    txtFile->selectAll();
    return false;
}

void SettingsDialog::testConnection() {
    const std::optional<settings::ServerSettings> server = checkedSettings();
    if (!server)
        return;
    // The database comes before the user here, while the defaults in the constructor put the user
    // first; a swap of the two strings would still compile. The password starts empty because
    // storedPassword() is given the rest of the login to find it by.
    sql::ConnectInfo login{server->provider, server->location, server->database, server->user, {}};
    login.password = settings::storedPassword(login);
    // Set before the test starts its event loop. The guard clears it on every way out, exceptions
    // included, and so only after the result's message box has been answered.
    testing_ = true;
    const auto tested = qScopeGuard([this] { testing_ = false; });
    try {
        // Qualified, because the plain name would find this member function instead of the free
        // one.
        const QString report = launcher::testConnection(login, this, session_);
        forms::showMessage(this, report, forms::Buttons::Ok, forms::Icon::Information, tr("Test connection"));
    } catch (const sql::Error& error) {
        forms::showMessage(this, failureText(error), forms::Buttons::Ok,
                           forms::Icon::Warning, tr("Test connection"));
    }
    cmdTest->setFocus();
}

void SettingsDialog::browse() {
    const QString current = QDir::fromNativeSeparators(txtFile->text().trimmed());
    QFileDialog dialog(this, tr("Embedded database file"), QFileInfo(current).absolutePath(),
                       tr("Databases (*.db *.sqlite *.sqlite3);;All files (*)"));
    dialog.setObjectName(QStringLiteral("dlgBrowse"));
    // Only a file that exists can be chosen; a new one is not made here. Cancel leaves the box as
    // it was.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (forms::execModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtFile->setText(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

void SettingsDialog::showDataSource() {
    lblDataSource->setText(settings::describeDataSource(kDataSource));
}

void SettingsDialog::defineDataSource() {
    const std::optional<settings::ServerSettings> server = checkedSettings();
    if (!server)
        return;
    try {
        // The question is asked only when the data source is already defined; otherwise the &&
        // ends at once. Both texts go into one arg() call, so a %2 within the first description is
        // not replaced by the second.
        if (settings::dataSourceDefined(kDataSource) &&
            forms::showMessage(this,
                               tr("%1\n\nReplace it with one for the %2?")
                                   .arg(settings::describeDataSource(kDataSource), settings::describe(*server)),
                               forms::Buttons::YesNo, forms::Icon::Question) != forms::Answer::Yes)
            return;
        settings::definePostgresDataSource(kDataSource, *server);
    } catch (const sql::Error& error) {
        forms::showMessage(this, error.text(), forms::Buttons::Ok, forms::Icon::Critical);
        return;
    }
    // Must come before the message, which takes its text from the label refreshed here.
    showDataSource();
    forms::showMessage(this,
                       tr("%1\n\nNo password was written: the programs take it from PUBS_PASSWORD or the "
                          "keyring, or ask for it.").arg(lblDataSource->text()),
                       forms::Buttons::Ok, forms::Icon::Information);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // The test's event loop runs under this dialog; closing it there would pull the dialog
    // from under the test.
    if (testing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace pubs::launcher
