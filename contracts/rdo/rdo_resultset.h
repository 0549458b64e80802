#pragma once

#include "contracts/rdo/constants.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace pubs::rdo {

namespace detail {
struct ResultsetState;
}

// One column of a result set. Its value follows the current row.
class rdoColumn {
public:
    // The current row's value, or the value being edited or added; the invalid QVariant for
    // Null.
    QVariant Value() const;
    // Holds `value` in the row being edited or added; needs Edit or AddNew first.
    void SetValue(const QVariant& value);
    // The current row's value as it was read, before the edit that Value() shows.
    QVariant OriginalValue() const;
    // After an Update refused because someone else changed the row since it was read: the value
    // the database holds now, read again at the refusal. Null otherwise, and when the row was
    // deleted (Status() tells).
    QVariant BatchConflictValue() const;

private:
    friend class rdoResultset;
    rdoColumn(std::shared_ptr<detail::ResultsetState> state, int column)
        : state_(std::move(state)), column_(column) {}

    std::shared_ptr<detail::ResultsetState> state_;
    int column_;
};

// A result set. Copies share one object. After OpenResultset the first row is current, or
// EOF is true at once when there is none.
//
// Where a keyset stands after each move:
//
//   MoveFirst, MoveLast       on the first or last row; BOF and EOF both true with no row
//   MoveNext, MovePrevious    on the next or previous row, else past that end (EOF or BOF)
//   Move(0)                   on the current row, read again from the database
//   Delete                    no current row until the next move
//   AddNew, then Update       on the new row, which is part of the result set from then on
//
// Moves pass over rows deleted here or by someone else. A move, AddNew or Edit drops changes
// not yet written by Update, as CancelUpdate does. With rdConcurValues, Update writes only
// the columns that were set, and only while the row still holds the values it was read with;
// otherwise it fails, writes nothing and the row stays in edit mode, with each column's
// OriginalValue, Value (the edit) and BatchConflictValue (the row now stored) to decide on.
//
// Eof() is the object model's EOF, which is a macro of the C library.
class rdoResultset {
public:
    explicit rdoResultset(std::shared_ptr<detail::ResultsetState> state) : state_(std::move(state)) {}

    // By name, ignoring case.
    rdoColumn rdoColumns(const QString& name) const;

    bool BOF() const;
    bool Eof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // Moves `rows` rows forward (back when negative), stopping past an end; 0 reads the
    // current row again.
    void Move(long rows);

    void Edit();
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    EditModeConstants EditMode() const;
    RowStatusConstants Status() const;
    // Not of the object model, which leaves a refused row to its caller: after an Update refused
    // because someone else changed the row since it was read, keeps the edit and takes the row
    // as BatchConflictValue() shows it as the one the next Update is checked against, so that
    // Update writes the edited columns over it, unless it changes again first. Fails when the
    // row was deleted, or no Update was refused.
    void ResyncUnderlyingValues();

    void Close();

    // Called after every operation that changes the current row or the values it shows (a
    // move, AddNew, Update, CancelUpdate, Delete), so that controls bound to the result set
    // show what is current. One handler; an empty function removes it.
    void setRowCurrencyChange(std::function<void()> handler);
    // Called at the start of Update, before the row is written, so that controls bound to the
    // result set put their changed values into the row being edited or added. When it throws,
    // Update fails and writes nothing. One handler; an empty function removes it.
    void setBeforeUpdate(std::function<void()> handler);

private:
    std::shared_ptr<detail::ResultsetState> state_;
};

}  // namespace pubs::rdo
