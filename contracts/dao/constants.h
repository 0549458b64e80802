#pragma once

// The desktop object model's constants, with the numeric values the programs pass.
namespace pubs::dao {

// The kind of recordset OpenRecordset makes.
enum RecordsetTypeEnum : int {
    dbOpenTable = 1,        // one table's rows by name, updatable
    dbOpenDynaset = 2,      // updatable rows read again by key as the recordset moves
    dbOpenSnapshot = 4,     // a read-only copy of the rows taken at open
    dbOpenForwardOnly = 8,  // read once from first to last
};

// Options of OpenRecordset, or-ed together.
enum RecordsetOptionEnum : int {
    dbReadOnly = 4,       // the rows are not written
    dbForwardOnly = 256,  // the rows are read once from first to last, and not written
};

enum EditModeEnum : int {
    dbEditNone = 0,
    dbEditInProgress = 1,  // after Edit
    dbEditAdd = 2,         // after AddNew
};
// The current record's status, as Recordset.RecordStatus reports it.
enum RecordStatusEnum : int {
    dbRecordUnmodified = 0,
    dbRecordModified = 1,   // being edited, not yet written
    dbRecordNew = 2,        // being added, not yet written
    dbRecordDBDeleted = 4,  // an Update was refused because another program deleted the record
};

}  // namespace pubs::dao
