#pragma once

#include "contracts/dao/constants.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace pubs::dao {

namespace detail {
struct RecordsetState;
}

// One column of a recordset's current record. Valid while its recordset lives; its value
// follows the current record.
class Field {
public:
    QString Name() const;
    // The current record's value; the invalid QVariant for NULL. Fails without a current
    // record.
    QVariant Value() const;
    // Sets the value in the record being edited (after Edit) or added (after AddNew).
    void SetValue(const QVariant& value);
    // The current record's value as it was read, before the edit that Value() shows.
    QVariant OriginalValue() const;
    // After an Update refused because another program changed the record since it was read:
    // the value the file holds now, read again at the refusal. Null otherwise, and when the
    // record was deleted (RecordStatus() tells).
    QVariant VisibleValue() const;

private:
    friend class Recordset;
    Field(std::shared_ptr<detail::RecordsetState> state, int column)
        : state_(std::move(state)), column_(column) {}

    std::shared_ptr<detail::RecordsetState> state_;
    int column_;
};

// A recordset of a desktop database. Copies share one object. After opening, the first record
// is current, or BOF and EOF are both true when there is none.
//
//   Recordset rs = db.OpenRecordset(QStringLiteral("Subject"), dbOpenDynaset);
//   rs.MoveLast();                  // the last record
//   rs.MoveNext();                  // EOF: no current record
//   rs.MovePrevious();              // the last record again
//   rs.Move(0);                     // and read again from the file
//   rs.Edit();
//   rs.Fields(QStringLiteral("Alias")).SetValue(QStringLiteral("The Owl"));
//   rs.Update();                    // written at once, by the record's key
//
// A move, or Close, drops an edit or AddNew that was not updated. Dynasets and tables are
// updatable when their rows have a primary key and the database can be written; an update
// of a record that another program changed since it was read fails, writes nothing and keeps
// the edit, with each field's OriginalValue, Value (the edit) and VisibleValue (the record now
// stored) to decide on.
// Snapshots, forward-only and read-only recordsets refuse edits. Forward-only ones only move
// forward. Bof() and Eof() are the object model's BOF and EOF, named so because EOF is a macro
// of the C library.
class Recordset {
public:
    Recordset();

    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Moves `rows` records forward (back when negative) from the current one, stopping past an
    // end (EOF or BOF); 0 reads the current record again, so it shows what another program
    // stored since. Fails without a current record.
    void Move(long rows);

    // By name, without regard to case.
    Field Fields(const QString& name) const;
    Field Fields(int index) const;
    int FieldCount() const;

    void Edit();
    void AddNew();
    // Writes the edited or added record; on failure the edit stays for another try or a
    // CancelUpdate. After AddNew the new record is the current one.
    void Update();
    void CancelUpdate();
    void Delete();
    EditModeEnum EditMode() const;
    RecordStatusEnum RecordStatus() const;
    // Not of the object model, which leaves a refused record to its caller: after an Update
    // refused because another program changed the record since it was read, keeps the edit and
    // takes the record as VisibleValue() shows it as the one the next Update is checked against,
    // so that Update writes the edited fields over it, unless it changes again first. Fails when
    // the record was deleted, or no Update was refused.
    void ResyncUnderlyingValues();
    bool Updatable() const;
    // Not of the object model: why the records cannot be changed ("The table Subject has no
    // primary key, ..."), for the caller to tell the user; empty when they can.
    QString readOnlyReason() const;

    void Close();

    bool operator==(const Recordset& other) const { return state_ == other.state_; }
    const std::shared_ptr<detail::RecordsetState>& state() const { return state_; }

private:
    std::shared_ptr<detail::RecordsetState> state_;
};

}  // namespace pubs::dao
