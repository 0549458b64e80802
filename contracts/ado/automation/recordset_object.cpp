#include "contracts/ado/automation/recordset_object.h"

#include "platform/com/dual_object.h"
#include "platform/sql/error.h"

namespace pubs::ado::automation {

namespace {

using com::ComError;
using com::DispatchEntry;
using com::Status;

// Runs one object-model call; its failure reaches the caller with the object model's own
// number, source and description.
template <class Work>
decltype(auto) adoCall(Work&& work) {
    try {
        return work();
    } catch (const sql::Error& error) {
        throw ComError(error.first().number, error.text(), error.first().source);
    }
}

template <class T>
T& out(T* argument) {
    if (!argument)
        throw ComError(com::kPointer, com::statusText(com::kPointer));
    return *argument;
}

class FieldObject final : public com::DualObject<FieldObject, _Field> {
public:
    explicit FieldObject(Field field) : field_(std::move(field)) {}

    static std::span<const DispatchEntry> dispatchTable() {
        // Written out by hand: a value of any kind is no parameter type the table's helpers
        // convert, so the entry's invoker hands the member's variant over itself.
        static constexpr DispatchEntry kTable[] = {
            {u"Value", dispid::kValue, com::InvokeKind::PropertyGet, 0, 0, &invokeValue},
        };
        return kTable;
    }

    Status get_Value(com::Variant* value) override {
        return guard([&] {
            com::Variant& slot = out(value);
            slot = com::VariantValue(adoCall([&] { return field_.Value(); })).release();
        });
    }

private:
    ~FieldObject() override = default;

    static Status invokeValue(com::IDispatch* self, com::detail::DispatchCall& call) noexcept {
        com::Variant value;
        const Status status = static_cast<FieldObject*>(self)->get_Value(&value);
        if (com::succeeded(status) && call.result())
            *call.result() = value;
        else
            com::variantClear(&value);
        return status;
    }

    Field field_;
};

class RecordsetObject final
    : public com::DualObject<RecordsetObject, _Recordset, IRecordsetAccess> {
public:
    explicit RecordsetObject(Recordset recordset) : recordset_(std::move(recordset)) {}

    static std::span<const DispatchEntry> dispatchTable() {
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
            com::IDispatch*& slot = out(field);
            slot = nullptr;
            Field found = adoCall([&] { return recordset_.Fields(com::toQString(name)); });
            slot = com::makeObject<FieldObject>(std::move(found)).detach();
        });
    }
    Status get_EOF(com::VariantBool* eof) override {
        return guard(
            [&] { out(eof) = com::toVariantBool(adoCall([&] { return recordset_.Eof(); })); });
    }
    Status MoveNext() override {
        return guard([&] { adoCall([&] { recordset_.MoveNext(); }); });
    }
    Status Close() override {
        return guard([&] { adoCall([&] { recordset_.Close(); }); });
    }
    Status GetRecordset(Recordset* recordset) override {
        return guard([&] { out(recordset) = recordset_; });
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
    com::throwIfFailed(access->GetRecordset(&recordset));
    return recordset;
}

}  // namespace pubs::ado::automation
