#include "platform/forms/remote_data_control.h"

#include "contracts/rdo/rdo_engine.h"
#include "platform/sql/error.h"

#include <QEvent>
#include <QMetaMethod>
#include <QShowEvent>

namespace pubs::forms {

namespace {

// The control's result set as the rows of its data control. The window's own calls on the
// result set reach the data control through the result set's two notices.
class ResultsetRows final : public RecordSource {
public:
    ResultsetRows(rdo::rdoResultset resultset, DataControl& control) : resultset_(std::move(resultset)) {
        resultset_.setRowCurrencyChange([&control] { control.currentRowChanged(); });
        resultset_.setBeforeUpdate([&control] { control.rowAboutToBeWritten(); });
    }
    ~ResultsetRows() override {
        resultset_.setRowCurrencyChange({});
        resultset_.setBeforeUpdate({});
    }

    bool atStart() const override { return resultset_.BOF(); }
    bool atEnd() const override { return resultset_.Eof(); }
    void moveFirst() override { resultset_.MoveFirst(); }
    void movePrevious() override { resultset_.MovePrevious(); }
    void moveNext() override { resultset_.MoveNext(); }
    void moveLast() override { resultset_.MoveLast(); }
    QVariant value(const QString& field) const override { return resultset_.rdoColumns(field).Value(); }
    void setValue(const QString& field, const QVariant& value) override {
        resultset_.rdoColumns(field).SetValue(value);
    }
    // rdConcurValues opens nothing but updatable result sets.
    bool updatable() const override { return true; }
    RowEditMode editMode() const override {
        switch (resultset_.EditMode()) {
        case rdo::rdEditNone:
            break;
        case rdo::rdEditInProgress:
            return RowEditMode::Editing;
        case rdo::rdEditAdd:
            return RowEditMode::Adding;
        }
        return RowEditMode::None;
    }
    void edit() override { resultset_.Edit(); }
    void update() override { resultset_.Update(); }
    void cancelUpdate() override {
        resultset_.CancelUpdate();
        if (!resultset_.BOF() && !resultset_.Eof())
            resultset_.Move(0);  // another user's change, which the write may have run into
    }

private:
    rdo::rdoResultset resultset_;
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
        setRecordSource(std::make_unique<ResultsetRows>(std::move(resultset), *this));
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
