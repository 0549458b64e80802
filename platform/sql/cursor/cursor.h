#pragma once

#include "platform/sql/error.h"
#include "platform/sql/value.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>

namespace pubs::sql {

// What an optimistic update of a row met when it was refused because someone else had changed
// or deleted the row since it was read; the edit it would have written stays the cursor's.
// One value per column.
struct RowConflict {
    QList<Value> read;  // the row as it was read: what the update was checked against
    // The row as the database holds it now, read again by key at the refusal; none when it is
    // gone.
    std::optional<QList<Value>> stored;
};

// The rows of one open result, seen through a current row.
//
//   open:        first row current, or atEnd() at once when there is none
//   moveNext():  the next row; after the last one atEnd() is true
//   value(c):    the current row's value; at the end it throws (no current record)
//
// Cursors that keep their keys or rows (keyset, client) also scroll: moveFirst(), moveLast(),
// movePrevious() and refreshCurrent() (a move by 0 rows). Moving before the first row makes
// atStart() true, as moving past the last makes atEnd() true; with no row at all both are.
//
// Updatable cursors (keyset, dynamic, batch) override the editing calls; the others refuse
// them with a "not supported" error, so the object model holds no cursor-specific code.
class Cursor {
public:
    virtual ~Cursor() = default;

    virtual const QStringList& columnNames() const = 0;
    virtual bool atEnd() const = 0;
    virtual void moveNext() = 0;
    virtual Value value(int column) const = 0;
    // The current row's values of `columns` as UTF-8 bytes when the cursor can give them
    // without text objects (see Statement::textBytes); false means: read value(), which also
    // reports a missing row.
    virtual bool textBytes(std::span<const int> columns, std::string_view* bytes) const {
        (void)columns;
        (void)bytes;
        return false;
    }

    // Cursors that cannot scroll refuse these with a "not supported" error and never stand
    // before their first row.
    virtual bool atStart() const { return false; }
    virtual void moveFirst();
    virtual void moveLast();
    virtual void movePrevious();
    virtual void refreshCurrent();
    // Moves `rows` rows forward (back when negative), stopping past an end; 0 reads the current
    // row again (refreshCurrent()).
    void moveBy(long rows);

    virtual bool updatable() const { return false; }
    virtual void addNew();
    virtual void setValue(int column, const Value& value);
    virtual void update();
    virtual void cancelUpdate() {}
    virtual void deleteCurrent();
    virtual void updateBatch();

    // The current row's value as it was read, before any edit; value() for cursors that do not
    // edit.
    virtual Value originalValue(int column) const { return value(column); }
    // After an optimistic update of the current row was refused because the row had changed or
    // gone: what the update met, while its edit stays unchanged (until it is set again, updated
    // or cancelled). Null otherwise.
    virtual const RowConflict* conflict() const { return nullptr; }
    // Keeps the refused edit and makes the row as conflict() found it stored the row the next
    // update is checked against: the columns the edit did not set take the stored values, so
    // that update writes the edited columns over the row as it is now, unless someone changes
    // it again first. Fails when there is no conflict, or the row is gone.
    virtual void resyncUnderlyingValues();
};

// The error of a field read or edit without a current row.
[[noreturn]] void throwNoCurrentRecord();
// The error of an edit on a cursor that cannot write.
[[noreturn]] void throwReadOnlyCursor();

}  // namespace pubs::sql
