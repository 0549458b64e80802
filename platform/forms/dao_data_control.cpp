#include "platform/forms/dao_data_control.h"

#include "platform/forms/bound_control.h"
#include "platform/forms/message_boxes.h"
#include "platform/sql/error.h"

#include <QEvent>

namespace pubs::forms {

namespace {

// A recordset of the desktop object model as the rows of a data control.
class RecordsetRows final : public forms::RecordSource {
public:
    explicit RecordsetRows(dao::Recordset recordset) : recordset_(std::move(recordset)) {}

    bool atStart() const override { return recordset_.Bof(); }
    bool atEnd() const override { return recordset_.Eof(); }
    void moveFirst() override { recordset_.MoveFirst(); }
    void movePrevious() override { recordset_.MovePrevious(); }
    void moveNext() override { recordset_.MoveNext(); }
    void moveLast() override { recordset_.MoveLast(); }

    QVariant value(const QString& field) const override { return recordset_.Fields(field).Value(); }
    void setValue(const QString& field, const QVariant& value) override {
        recordset_.Fields(field).SetValue(value);
    }

    bool updatable() const override { return recordset_.Updatable(); }
    RowEditMode editMode() const override {
        switch (recordset_.EditMode()) {
            case dao::dbEditInProgress:
                return RowEditMode::Editing;
            case dao::dbEditAdd:
                return RowEditMode::Adding;
            case dao::dbEditNone:
                break;
        }
        return RowEditMode::None;
    }
    void edit() override { recordset_.Edit(); }
    void update() override { recordset_.Update(); }
    void cancelUpdate() override {
        recordset_.CancelUpdate();
        if (!recordset_.Bof() && !recordset_.Eof())
            recordset_.Move(0);  // another program's change, which the write may have run into
    }
    QVariant originalValue(const QString& field) const override {
        return recordset_.Fields(field).OriginalValue();
    }
    QVariant storedValue(const QString& field) const override {
        return recordset_.Fields(field).VisibleValue();
    }
    bool storedRowGone() const override { return recordset_.RecordStatus() == dao::dbRecordDBDeleted; }
    void resyncUnderlyingValues() override { recordset_.ResyncUnderlyingValues(); }

private:
    dao::Recordset recordset_;
};

}  // namespace

DaoDataControl::DaoDataControl(Settings settings, QWidget* parent)
    : DataControl(parent), settings_(std::move(settings)) {
    setCaption(settings_.Caption);
}

// Must happen here: the base destructor drops the rows only after this class's database_ member is
// already gone.
DaoDataControl::~DaoDataControl() {
    close();
}

void DaoDataControl::Refresh() {
    close();
    if (settings_.Exclusive)
        throw sql::Error::layer(
            sql::status::kNotSupported,
            tr("The database '%1' cannot be opened for exclusive use: the suite's "
               "programs share their desktop databases.")
                .arg(settings_.DatabaseName),
            QStringLiteral("DAO.Data"));
    dao::Database database =
        dao::OpenDatabase(settings_.DatabaseName, settings_.ReadOnly, settings_.Connect);
    try {
        dao::Recordset recordset =
            database.OpenRecordset(settings_.RecordSource, dao::dbOpenDynaset);
        // A field a bound control names and the rows lack is refused here, before any control
        // shows half a record.
        for (const BoundControl* control : boundControls()) recordset.Fields(control->dataField());
        database_ = database;
        readOnlyReason_ = recordset.readOnlyReason();
        setRecordSource(std::make_unique<RecordsetRows>(std::move(recordset)));
    } catch (...) {
        database.Close();
        database_.reset();
        throw;
    }
}

dao::Database DaoDataControl::Database() const {
    return database_ ? *database_ : dao::Database();
}

void DaoDataControl::reportError(const sql::Error& error) {
    const bool rowChanged = error.first().number == sql::status::kCantLocateRow;
    if (rowChanged && resolveConflict(error.text()))
        return;
    QString text = error.text();
    // A record another program changed fails again on every try until it is read again.
    if (rowChanged)
        text += QStringLiteral("\n\n") +
                tr("Press Escape to show the values now stored, then make your "
                   "changes again.");
    showMessage(this, text, Buttons::Ok, Icon::Warning);
}

bool DaoDataControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Close) {
        try {
            saveRow();
        } catch (const sql::Error& error) {
            reportError(error);  // the window goes all the same
        }
        close();
    }
    return DataControl::eventFilter(watched, event);
}

// The top-level window is looked up at show time, since the control may be given a new parent
// after construction. Showing it again does not filter twice: Qt moves a filter that is already
// installed instead of adding another.
void DaoDataControl::showEvent(QShowEvent* event) {
    DataControl::showEvent(event);
    window()->installEventFilter(this);
}

// The rows go before their database, which closes every recordset still open on it.
void DaoDataControl::close() {
    setRecordSource(nullptr);
    readOnlyReason_.clear();
    if (!database_)
        return;
    try {
        database_->Close();
    } catch (const sql::Error&) {
        // Another holder of the same database closed it already: nothing is left open.
    }
    database_.reset();
}

}  // namespace pubs::forms
