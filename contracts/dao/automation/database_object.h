#pragma once

#include "contracts/dao/database.h"
#include "platform/com/dispatch.h"

// A desktop database as an automation object, for the callers that hold it as a plain
// IDispatch and call it by name, as a placed control does with the database its host hands it:
//
//   Set qd = db.CreateQueryDef("", "SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType")
//   qd.Parameters("CodeType").Value = "EYECOLOR"
//   Set rs = qd.OpenRecordset(dbOpenDynaset, dbForwardOnly)
//   Do Until rs.EOF: list.Add rs.Fields("CodeValue10").Value: rs.MoveNext: Loop
//   rs.Close
//
// The query definitions, recordsets and fields it hands out are automation objects too, over
// the same objects of the object model: closing the database closes its recordsets for every
// holder. A failure reaches the caller with the object model's number, source and description.
// Like every component object they belong to the thread that made them.
namespace pubs::dao::automation {

namespace dispid {
constexpr com::DispId kValue = 0;  // the default member of a field and of a parameter
constexpr com::DispId kName = 1;
constexpr com::DispId kFields = 0;  // the default member of a recordset
constexpr com::DispId kBof = 2;
constexpr com::DispId kEof = 3;
constexpr com::DispId kMoveFirst = 4;
constexpr com::DispId kMoveLast = 5;
constexpr com::DispId kMoveNext = 6;
constexpr com::DispId kMovePrevious = 7;
constexpr com::DispId kEdit = 8;
constexpr com::DispId kAddNew = 9;
constexpr com::DispId kUpdate = 10;
constexpr com::DispId kCancelUpdate = 11;
constexpr com::DispId kDelete = 12;
constexpr com::DispId kEditMode = 13;
constexpr com::DispId kUpdatable = 14;
constexpr com::DispId kClose = 15;
constexpr com::DispId kParameters = 0;  // the default member of a query definition
constexpr com::DispId kSql = 16;
constexpr com::DispId kOpenRecordset = 17;
constexpr com::DispId kExecute = 18;
constexpr com::DispId kCreateQueryDef = 19;
}  // namespace dispid

// A field of a recordset, or a parameter of a query definition: a value of any kind (Null for
// NULL), and a name.
struct _NamedValue : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_NamedValue, com::IDispatch>("{F78437C7-B438-41D2-9F55-8B4A39E310E5}");

    virtual com::Status get_Value(com::Variant* value) = 0;
    virtual com::Status put_Value(com::Variant value) = 0;
    virtual com::Status get_Name(com::ComString* name) = 0;
};

struct _Recordset : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_Recordset, com::IDispatch>("{C1248152-76B9-4768-87E3-6D35E3503C09}");

    // `item` is a field's name (any case) or its position from 0.
    virtual com::Status get_Fields(com::Variant item, com::IDispatch** field) = 0;
    virtual com::Status get_BOF(com::VariantBool* bof) = 0;
    virtual com::Status get_EOF(com::VariantBool* eof) = 0;
    virtual com::Status MoveFirst() = 0;
    virtual com::Status MoveLast() = 0;
    virtual com::Status MoveNext() = 0;
    virtual com::Status MovePrevious() = 0;
    virtual com::Status Edit() = 0;
    virtual com::Status AddNew() = 0;
    virtual com::Status Update() = 0;
    virtual com::Status CancelUpdate() = 0;
    virtual com::Status Delete() = 0;
    virtual com::Status get_EditMode(std::int32_t* mode) = 0;
    virtual com::Status get_Updatable(com::VariantBool* updatable) = 0;
    virtual com::Status Close() = 0;
};

struct _QueryDef : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_QueryDef, com::IDispatch>("{4986DF4B-7E17-4534-958D-3A03A2E4489F}");

    // `item` is a parameter's name (any case) or its position from 0.
    virtual com::Status get_Parameters(com::Variant item, com::IDispatch** parameter) = 0;
    virtual com::Status get_SQL(com::ComString* text) = 0;
    virtual com::Status put_SQL(com::ComString text) = 0;
    // Type and options may be left out: a dynaset, no options.
    virtual com::Status OpenRecordset(std::int32_t type, std::int32_t options,
                                      com::IDispatch** recordset) = 0;
    virtual com::Status Execute() = 0;
    virtual com::Status Close() = 0;
};

struct _Database : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_Database, com::IDispatch>("{C96A7078-D65A-474C-829A-C4902F98A7CB}");

    virtual com::Status get_Name(com::ComString* name) = 0;
    virtual com::Status get_Updatable(com::VariantBool* updatable) = 0;
    // Type and options may be left out: a table's own type, or a dynaset for a statement.
    virtual com::Status OpenRecordset(com::ComString source, std::int32_t type, std::int32_t options,
                                      com::IDispatch** recordset) = 0;
    // Name and text may be left out; the name must be empty.
    virtual com::Status CreateQueryDef(com::ComString name, com::ComString sqlText,
                                       com::IDispatch** queryDef) = 0;
    virtual com::Status Execute(com::ComString query) = 0;
    virtual com::Status Close() = 0;
};

// A new automation object over `database`; the caller holds its one reference. The object
// shares the database, it does not copy it.
com::ComPtr<com::IDispatch> wrapDatabase(const Database& database);

}  // namespace pubs::dao::automation
