#pragma once

#include "launcher/session_password.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace pubs::launcher {

// The suite's front door: the programs built beside the launcher, each started as a process of
// its own, the database they will use, and its settings.
class LauncherWindow : public QWidget {
    Q_OBJECT

public:
    struct Program {
        QString executable;
        QString name;
        const char* purpose;  // as programs.txt has it, in English; shown translated
        bool changesLogin;  // changes the password of the login it connects with
    };
    // Every program of the suite, in the order the launcher lists them.
    static const QList<Program>& suitePrograms();

    explicit LauncherWindow(const QString& programFolder, QWidget* parent = nullptr);

    QListWidget* lstPrograms;
    QLabel* lblDatabase;
    QLabel* lblDataSource;
    QPushButton* cmdSettings;
    QPushButton* cmdOpen;
    QPushButton* cmdClose;

    // Starts the selected program; shows why when it cannot be started.
    void openSelected();
    // The settings dialog; its OK shows the databases anew.
    void openSettings();

private:
    // Which database the programs use, and where the data source pubs points; the programs
    // that change a login's password say whose, when it is the embedded database's.
    void showDatabases();
    // Makes the window large enough to show every program without scrolling, within the
    // screen; never smaller than the user made it.
    void showEveryProgram();

    QString programFolder_;
    QList<Program> listed_;  // the programs of lstPrograms' rows
    // The password the settings' Test connection keeps for the rest of the launcher's run.
    SessionPassword sessionPassword_;
};

}  // namespace pubs::launcher
