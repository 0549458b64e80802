#pragma once

#include <QList>
#include <QString>

namespace pubs::forms {

// One field the user changed in a row that someone else changed or deleted since it was read:
// its caption and its values as the window shows them (NULL as an empty text).
struct ConflictField {
    QString field;
    QString read;    // when the row was read
    QString yours;   // as the user has it now
    QString stored;  // as the database holds it now; unused when the row is gone
};

// A row whose save was refused because someone else changed or deleted it since it was read.
struct ConflictRow {
    QString row;  // names the row among several ("Ringer, Anne (899-46-2035)"); unused alone
    bool gone = false;  // deleted: there is nothing stored to write over
    QList<ConflictField> fields;
};

// What the user decided for a row.
enum class Resolution {
    KeepMine,    // write the user's values over the row as it is stored now
    TakeTheirs,  // show the stored values and drop the user's edits of the row
};

}  // namespace pubs::forms
