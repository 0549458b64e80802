#pragma once

#include "contracts/dao/database.h"
#include "platform/forms/data_control.h"

#include <QString>

#include <optional>

namespace pubs::forms {

// The data control of the desktop database object model: the records of one record source of a
// desktop database file, opened by Refresh from its settings, shown in its bound controls.
//
//   auto* dta = new DaoDataControl({.DatabaseName = {}, .Connect = QStringLiteral("Access"),
//                                   .RecordSource = QStringLiteral("Subject"),
//                                   .Caption = QStringLiteral("Criminal Suspects")}, this);
//   dta->bind(txtLastName, QStringLiteral("LastName"));
//   dta->SetDatabaseName(folder + QStringLiteral("/CodeValues.mdb"));
//   dta->Refresh();                             // the first record is shown
//   combo.objDatabase = wrapDatabase(dta->Database());
//
//   Refresh        closes what was open; opens DatabaseName, shared with other programs (for
//                  reading only when ReadOnly is set, or when the file or its folder cannot be
//                  written), a dynaset over RecordSource (a table, or a statement), checks that
//                  every bound control's field is in it, and shows the first record. A failure
//                  throws sql::Error and leaves the control closed: its bound controls empty
//                  and read-only, nothing written.
//   Database       the open database, for what else of the window reads it; a closed one
//                  (every call of it fails) while the control is closed
//   moving on      a changed record is written first (see data_control.h)
//   its window     a changed record is written, as a move would; a failure is reported as on
//   closes         a move, and the window still closes. The database is closed.
//
// Exclusive use is refused at Refresh: the suite's programs share their desktop databases.
// Failures of its own work (a move, the write on a move, the edit a typed change starts) are
// shown in a message box with their description, and the record and its edit stay. A write
// refused because another program changed or deleted the record meanwhile shows the conflict
// view instead (see DataControl::resolveConflict), on a move and when the window closes.
class DaoDataControl final : public DataControl {
    Q_OBJECT

public:
    // What the window's stored form sets.
    struct Settings {
        QString DatabaseName;
        QString Connect;  // the database kind: empty or "Access"
        QString RecordSource;
        QString Caption;
        bool Exclusive = false;
        bool ReadOnly = false;
    };

    explicit DaoDataControl(Settings settings, QWidget* parent = nullptr);
    ~DaoDataControl() override;

    const QString& DatabaseName() const { return settings_.DatabaseName; }
    // Takes effect at the next Refresh.
    void SetDatabaseName(const QString& name) { settings_.DatabaseName = name; }
    const QString& Connect() const { return settings_.Connect; }
    const QString& RecordSource() const { return settings_.RecordSource; }
    bool Exclusive() const { return settings_.Exclusive; }
    bool ReadOnly() const { return settings_.ReadOnly; }

    void Refresh();
    dao::Database Database() const;
    // Why the records of the open record source cannot be changed (the database's reason, or
    // the record source's own, such as a table without a primary key); empty when they can, or
    // while nothing is open.
    const QString& readOnlyReason() const { return readOnlyReason_; }

protected:
    void reportError(const sql::Error& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void close();

    Settings settings_;
    std::optional<dao::Database> database_;
    QString readOnlyReason_;
};

}  // namespace pubs::forms
