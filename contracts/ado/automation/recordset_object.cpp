/*
 * Puts COM automation objects around an ado::Recordset and its fields, and takes the recordset
 * back out of such an object. A call by name goes through a dispatch table to an interface method,
 * which runs the object model call inside guard and reports the outcome as a Status. Looking up a
 * column makes a second object that holds the field. Code in the same process needs no names:
 * unwrapRecordset asks for IRecordsetAccess and receives the recordset itself.
 */
#include "contracts/ado/automation/recordset_object.h"

#include "contracts/object_model_call.h"
#include "platform/com/dual_object.h"

namespace pubs::ado::automation {

namespace {

using com::ComError;
using com::DispatchEntry;
using com::Status;

class FieldObject final : public com::DualObject<FieldObject, _Field> {
public:
    explicit FieldObject(Field field) : field_(std::move(field)) {}

    static std::span<const DispatchEntry> dispatchTable() {
        // Static storage is needed because the returned span only points at the entries. Value and
        // Fields can both have id 0, as each class has its own table.
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_Field::get_Value>(u"Value", dispid::kValue),
        };
        return kTable;
    }

    Status get_Value(com::Variant* value) override {
        return guard([&] {
            com::Variant& slot = com::outArgument(value);
            slot = com::VariantValue(objectModelCall([&] { return field_.Value(); })).release();
        });
    }

private:
    ~FieldObject() override = default;

    Field field_;
};

class RecordsetObject final
    : public com::DualObject<RecordsetObject, _Recordset, IRecordsetAccess> {
public:
    explicit RecordsetObject(Recordset recordset) : recordset_(std::move(recordset)) {}

    static std::span<const DispatchEntry> dispatchTable() {
        // GetRecordset has no entry, so a late-bound caller cannot reach it by name.
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_Recordset::get_Fields>(u"Fields", dispid::kFields),
            DispatchEntry::propertyGet<&_Recordset::get_EOF>(u"EOF", dispid::kEof),
            DispatchEntry::method<&_Recordset::MoveNext>(u"MoveNext", dispid::kMoveNext),
            DispatchEntry::method<&_Recordset::Close>(u"Close", dispid::kClose),
        };
        return kTable;
    }

    Status get_Fields(com::ComString name, com::IDispatch** field) override {
        return guard([&] {
            com::IDispatch*& slot = com::outArgument(field);
            // Cleared before the lookup, so a lookup that throws leaves the caller with null
            // rather than a stale pointer.
            slot = nullptr;
            Field found = objectModelCall([&] { return recordset_.Fields(com::toQString(name)); });
            // detach hands the new object's reference to the caller, who has to release it.
            slot = com::makeObject<FieldObject>(std::move(found)).detach();
        });
    }
    Status get_EOF(com::VariantBool* eof) override {
        return guard(
            [&] { com::outArgument(eof) = com::toVariantBool(objectModelCall([&] { return recordset_.Eof(); })); });
    }
    Status MoveNext() override {
        return guard([&] { objectModelCall([&] { recordset_.MoveNext(); }); });
    }
    Status Close() override {
        return guard([&] { objectModelCall([&] { recordset_.Close(); }); });
    }
    Status GetRecordset(Recordset* recordset) override {
        return guard([&] { com::outArgument(recordset) = recordset_; });
    }

private:
    ~RecordsetObject() override = default;

    Recordset recordset_;
};

}  // namespace

com::ComPtr<com::IDispatch> wrapRecordset(const Recordset& recordset) {
    return com::makeObject<RecordsetObject>(recordset);
}

Recordset unwrapRecordset(com::IDispatch* object) {
    if (!object)
        throw ComError(com::kPointer, QStringLiteral("No recordset object was given."));
    const auto access = com::ComPtr<com::IDispatch>(object).as<IRecordsetAccess>();
    if (!access)
        throw ComError(com::kNoInterface, QStringLiteral("The object is not a recordset."));
    Recordset recordset;
    // Turns a failed Status back into an exception, so the empty recordset above is not returned
    // as if it were the wrapped one.
    com::throwIfFailed(access->GetRecordset(&recordset));
    return recordset;
}

}  // namespace pubs::ado::automation
