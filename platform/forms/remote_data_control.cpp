#include "platform/forms/remote_data_control.h"

#include "contracts/rdo/rdo_engine.h"
#include "platform/forms/resultset_rows.h"
#include "platform/sql/error.h"

#include <QEvent>
#include <QMetaMethod>
#include <QShowEvent>

namespace pubs::forms {

namespace {

// The control's result set as the rows of its data control. The window's own calls on the
// result set reach the data control through the result set's two notices.
class ControlRows final : public ResultsetRows {
public:
    ControlRows(rdo::rdoResultset rows, DataControl& control) : ResultsetRows(std::move(rows)) {
        resultset().setRowCurrencyChange([&control] { control.currentRowChanged(); });
        resultset().setBeforeUpdate([&control] { control.rowAboutToBeWritten(); });
    }
    ~ControlRows() override {
        resultset().setRowCurrencyChange({});
        resultset().setBeforeUpdate({});
    }
};

}  // namespace

RemoteDataControl::RemoteDataControl(Settings settings, QWidget* parent)
    : DataControl(parent), settings_(std::move(settings)) {
    setCaption(settings_.Caption);
}

// The connection goes first and closes its result set, which the data control's rows still
// hold; nothing is shown or raised while the window goes.
RemoteDataControl::~RemoteDataControl() = default;

void RemoteDataControl::reportError(const sql::Error& error) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&RemoteDataControl::Error))) {
        DataControl::reportError(error);
        return;
    }
    const sql::ErrorRecord& first = error.first();
    ErrorEvent event{first.number, first.description, first.nativeError, first.source, {}, 0, false};
    Q_EMIT Error(event);
}

// The window's close event comes here before the window's own handler, which may still save
// through the control: the control closes at the hide that follows an accepted close.
bool RemoteDataControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Close)
        windowClosing_ = true;
    return DataControl::eventFilter(watched, event);
}

void RemoteDataControl::showEvent(QShowEvent* event) {
    DataControl::showEvent(event);
    if (event->spontaneous())
        return;  // the window came back from being minimised
    window()->installEventFilter(this);
    windowClosing_ = false;
    // Opening may run an event loop (the login dialog, a message box): run from here, inside
    // the window's show, it would leave Qt to go on showing the window's other controls over
    // what that loop deleted. It waits until the window has been shown, and is dropped when
    // the window closed meanwhile.
    if (!resultset_ && !openPending_) {
        openPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                openPending_ = false;
                if (!resultset_ && isVisible())
                    open();
            },
            Qt::QueuedConnection);
    }
}

void RemoteDataControl::hideEvent(QHideEvent* event) {
    DataControl::hideEvent(event);
    if (!event->spontaneous() && windowClosing_ && window()->isHidden()) {
        windowClosing_ = false;
        close();
    }
}

void RemoteDataControl::open() {
    try {
        rdo::rdoConnection connection = rdo::engine().rdoEnvironments(0).OpenConnection(settings_.DataSourceName);
        rdo::rdoResultset resultset = connection.OpenResultset(settings_.SQL, rdo::rdOpenKeyset, rdo::rdConcurValues);
        connection_ = std::move(connection);
        resultset_ = resultset;
        setRecordSource(std::make_unique<ControlRows>(std::move(resultset), *this));
    } catch (const sql::Error& error) {
        reportError(error);  // a connection opened before the failure is closed by now
    }
}

void RemoteDataControl::close() {
    setRecordSource(nullptr);
    resultset_.reset();
    connection_.reset();  // the last copy: the connection closes, its result set with it
}

}  // namespace pubs::forms
