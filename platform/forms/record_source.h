#pragma once

#include <QString>
#include <QVariant>

namespace pubs::forms {

// What the row a data control stands on is going through, as the object models count it.
enum class RowEditMode { None, Editing, Adding };

// The rows a data control shows one at a time, seen through a current row: the part of an
// object model's record set (a remote-data result set, a desktop-database recordset) that a
// data control drives. Each data control adapts its own object model to it; the data control
// and its bound controls know nothing else of the engine or the object model beneath.
//
//   open:           the first row current; atStart() and atEnd() both true with no row
//   movePrevious:   before the first row, atStart() is true; moveNext past the last, atEnd()
//   edit, setValue, update:   the current row is written at update()
//   a move          drops an edit or addition that update() has not written
//
// Every call that fails throws sql::Error, as the object models do; update() that fails keeps
// the row in edit mode with its values, for another try.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual bool atStart() const = 0;
    virtual bool atEnd() const = 0;
    virtual void moveFirst() = 0;
    virtual void movePrevious() = 0;
    virtual void moveNext() = 0;
    virtual void moveLast() = 0;

    // The current row's value of `field` (while adding, the new row's); invalid for NULL.
    // Without a current row (one just deleted) it throws the object model's no-current-record
    // error (sql::status::kNoCurrentRecord).
    virtual QVariant value(const QString& field) const = 0;
    // Holds `value` in the row being edited or added.
    virtual void setValue(const QString& field, const QVariant& value) = 0;

    // Whether rows can be changed through it at all.
    virtual bool updatable() const = 0;
    virtual RowEditMode editMode() const = 0;
    // Starts editing the current row.
    virtual void edit() = 0;
    // Writes the row being edited or added.
    virtual void update() = 0;
    // Drops the edit or addition that update() has not written; where the object model can, the
    // current row is read again, so it shows what the database holds now.
    virtual void cancelUpdate() = 0;

    // After update() was refused because someone else changed or deleted the row since it was
    // read (sql::status::kCantLocateRow), while the edit stays: the field's value as it was read,
    // and as the database holds it now (invalid when the row is gone, as storedRowGone() says).
    virtual QVariant originalValue(const QString& field) const = 0;
    virtual QVariant storedValue(const QString& field) const = 0;
    virtual bool storedRowGone() const = 0;
    // Keeps that edit and checks the next update() against the row as it is stored now, so
    // that the edit is written over it unless it changes again first.
    virtual void resyncUnderlyingValues() = 0;
};

}  // namespace pubs::forms
