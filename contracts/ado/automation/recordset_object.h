#pragma once

#include "contracts/ado/recordset.h"
#include "platform/com/dispatch.h"

// A recordset as an automation object, so it can cross a component boundary as a plain
// IDispatch: a late-bound caller reads it by name (EOF, MoveNext, Fields(name).Value, Close),
// and a caller in the same process takes back the ado::Recordset it wraps.
//
//   ComPtr<IDispatch> list = wrapRecordset(rs);          // the component hands this out
//   ado::Recordset rows = unwrapRecordset(list.get());   // the client reads the same rows
//
// The wrapper shares the recordset, it does not copy it: the rows stay tied to their
// connection, and closing that connection closes them for every holder. Like every component
// object it belongs to the thread that made it.
namespace pubs::ado::automation {

namespace dispid {
constexpr com::DispId kFields = 0;  // the default member, as in the object model
constexpr com::DispId kEof = 1;
constexpr com::DispId kMoveNext = 2;
constexpr com::DispId kClose = 3;
constexpr com::DispId kValue = 0;  // of a field
}  // namespace dispid

struct _Field : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_Field, com::IDispatch>("{956EE23A-2DEE-4875-98C0-41EFF5DA93CD}");

    // The current row's value: Null for NULL, otherwise a text, Boolean, number. Fails past
    // the last row and once the recordset is closed.
    virtual com::Status get_Value(com::Variant* value) = 0;
};

struct _Recordset : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_Recordset, com::IDispatch>("{BDA32F57-FAA8-4C86-9E90-4B8A5AFA0289}");

    // The column `name` (any case) of the current row, as a _Field.
    virtual com::Status get_Fields(com::ComString name, com::IDispatch** field) = 0;
    virtual com::Status get_EOF(com::VariantBool* eof) = 0;
    virtual com::Status MoveNext() = 0;
    virtual com::Status Close() = 0;
};

// Answered only by a wrapped recordset, and only to callers in the same process, which share
// the object model with the wrapper: it is no automation interface.
struct IRecordsetAccess : com::IUnknown {
    static constexpr auto kIid =
        com::interfaceId<IRecordsetAccess, com::IUnknown>("{C95F54AA-B0FF-4D3A-AFC9-B851767D5477}");

    // Copies the shared recordset into *recordset.
    virtual com::Status GetRecordset(Recordset* recordset) = 0;
};

// A new automation object over `recordset`; the caller holds its one reference.
com::ComPtr<com::IDispatch> wrapRecordset(const Recordset& recordset);

// The recordset that `object` wraps. Throws ComError(kNoInterface) for an object that is no
// wrapped recordset, kPointer for null, kWrongThread from a thread other than its own.
Recordset unwrapRecordset(com::IDispatch* object);

}  // namespace pubs::ado::automation
