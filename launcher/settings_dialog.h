#pragma once

#include "contracts/settings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pubs::launcher {

class SessionPassword;

// Edits section [server] of pubs-suite.conf: the provider, the database file or the server's
// host and port, the user and the database. OK writes the file (never a password); Cancel
// writes nothing. Test connection tries the values shown without writing them. The ODBC data
// source pubs of the remote-data programs is shown below, and may be defined for the
// PostgreSQL server shown. Test connection asks for a password once in the launcher's session
// (`session`), not at every test.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(SessionPassword& session, QWidget* parent = nullptr);

    QLabel* lblProblem;  // why the settings file could not be read, when it could not
    QComboBox* cboProvider;
    QLineEdit* txtFile;
    QPushButton* cmdBrowse;
    QLineEdit* txtHost;
    QLineEdit* txtPort;
    QLineEdit* txtUser;
    QLineEdit* txtDatabase;
    QPushButton* cmdTest;
    QLabel* lblDataSource;
    QPushButton* cmdDefineDataSource;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // Writes the settings shown and closes, or says what to correct and stays open.
    void accept() override;
    void testConnection();
    void browse();
    void defineDataSource();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The settings the controls describe; throws BadInput for a value that cannot be used.
    settings::ServerSettings shownSettings() const;
    // shownSettings(), or nothing after telling the user what to correct.
    std::optional<settings::ServerSettings> checkedSettings();
    // Whether OK goes on with `server`: asks first when it names an embedded database file
    // that does not exist; No takes the user back to the file's box.
    bool keepsMissingDatabase(const settings::ServerSettings& server);
    void showSettings(const settings::ServerSettings& server);
    void providerChanged();
    void showDataSource();

    SessionPassword& session_;
    bool testing_ = false;
};

}  // namespace pubs::launcher
