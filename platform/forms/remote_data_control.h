#pragma once

#include "contracts/rdo/rdo_connection.h"
#include "contracts/rdo/rdo_resultset.h"
#include "platform/forms/data_control.h"

#include <QString>

#include <optional>

namespace pubs::forms {

// The RemoteData control: a data control over one result set of the remote-data object model,
// which it opens by itself from its design-time settings.
//
//   auto* rdc = new RemoteDataControl({QStringLiteral("pubs"), kSelect, QStringLiteral("Publishers")}, this);
//   rdc->bind(txtCity, QStringLiteral("city"));
//   connect(rdc, &RemoteDataControl::Error, this, &FMain::rdcError);
//
//   its window has shown   the data source DataSourceName opened on the default environment, and
//                          an updatable keyset result set over SQL (rdOpenKeyset,
//                          rdConcurValues); its first row shown. From the event loop, once the
//                          show is done: the login dialog may be asked meanwhile
//   its window closes      the result set and the connection closed
//   Resultset()            the result set, for the window's own calls (a move, AddNew, Delete,
//                          Update, EditMode): the bound controls follow what they change, and
//                          Update takes the bound controls' changed values first
//   saveRow()              writes the current row with the bound controls' values
//
// Its connection connects anew after the server lost the link, and its result set goes on over
// the new one on the row it stood on (see rdoEnvironment::OpenConnection): a move or write that
// meets the loss fails, keeping the row, the edit and the bound controls, and the next one tries
// again.
//
// Failures of its own work (opening, a move, the write on a move, the edit a typed change
// starts) raise Error, with the failure's messages in rdoEngine's rdoErrors. CancelDisplay
// comes as false; the control shows nothing of its own to a window that handles Error, which
// reports the failure itself. Without a handler it shows the error message (number, CR LF,
// description), so no failure passes unseen.
class RemoteDataControl final : public DataControl {
    Q_OBJECT

public:
    // What the window's layout sets at design time.
    struct Settings {
        QString DataSourceName;
        QString SQL;
        QString Caption;
    };

    // The arguments of Error. Scode is the engine's own code (0 for a failure of the object
    // model itself); there is no help file.
    struct ErrorEvent {
        qint32 Number = 0;
        QString Description;
        qint32 Scode = 0;
        QString Source;
        QString HelpFile;
        qint32 HelpContext = 0;
        bool CancelDisplay = false;
    };

    explicit RemoteDataControl(Settings settings, QWidget* parent = nullptr);
    ~RemoteDataControl() override;

    const QString& DataSourceName() const { return settings_.DataSourceName; }
    const QString& SQL() const { return settings_.SQL; }
    // Null while the control is closed, or could not open.
    rdo::rdoResultset* Resultset() { return resultset_ ? &*resultset_ : nullptr; }

Q_SIGNALS:
    void Error(pubs::forms::RemoteDataControl::ErrorEvent& event);

protected:
    void reportError(const sql::Error& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void open();
    void close();

    Settings settings_;
    std::optional<rdo::rdoConnection> connection_;
    std::optional<rdo::rdoResultset> resultset_;
    bool windowClosing_ = false;  // its window took a close event: the hide that follows unloads
    bool openPending_ = false;    // the open after its window's show is queued
};

}  // namespace pubs::forms
