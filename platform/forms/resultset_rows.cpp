/*
 * Passes a record source's calls on to the result set, mapping its edit modes, and reads the
 * current row again once an edit is cancelled.
 */
#include "platform/forms/resultset_rows.h"

namespace pubs::forms {

void ResultsetRows::setValue(const QString& field, const QVariant& value) {
    resultset_.rdoColumns(field).SetValue(value);
}

RowEditMode ResultsetRows::editMode() const {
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

void ResultsetRows::cancelUpdate() {
    resultset_.CancelUpdate();
    // Move(0) stays on the current row, so there must be one: before the first or past the last it
    // is skipped.
    if (!resultset_.BOF() && !resultset_.Eof())
        resultset_.Move(0);  // another user's change, which the write may have run into
}

QVariant ResultsetRows::originalValue(const QString& field) const {
    return resultset_.rdoColumns(field).OriginalValue();
}

QVariant ResultsetRows::storedValue(const QString& field) const {
    return resultset_.rdoColumns(field).BatchConflictValue();
}

}  // namespace pubs::forms
