/*
 * Lets callers that hold objects as plain IDispatch work with a database and what it hands out.
 * The wrappers form a chain: wrapDatabase() makes the first, its methods make those for query
 * definitions and recordsets, and these in turn make those for parameters and fields. Each wrapper
 * holds its object of the object model by value, and its dispatch table ties names and dispids to
 * the methods. A method body runs in guard(), which yields the Status, with objectModelCall()
 * around most calls into the object model.
 */
#include "contracts/dao/automation/database_object.h"

#include "contracts/object_model_call.h"
#include "platform/com/dual_object.h"

namespace pubs::dao::automation {

namespace {

using com::ComError;
using com::DispatchEntry;
using com::Status;

// The argument belongs to the caller, so the conversion works on a copy that the local
// VariantValue owns. A copy that fails throws here, and nothing reaches the object model.
QVariant toQVariant(const com::Variant& value) {
    com::VariantValue copy;
    com::throwIfFailed(com::variantCopy(copy.put(), &value));
    return copy.toQVariant();
}

// An item of a collection by name or by position.
template <class Collection>
auto item(const Collection& collection, const com::Variant& key) {
    // A string key is taken as a name even when it holds digits: "1" asks for the item named 1,
    // while the number 1 asks for the second item.
    if (key.type == com::typeCode(com::VariantType::String))
        return collection(com::toQString(key.stringValue));
    // Keys of other types are converted, so a position may come as a Double such as 2.0, which
    // becomes 2. A key that cannot become an Int32 throws before the collection is asked. The
    // Int32 result owns no memory and needs no clearing.
    com::Variant position;
    com::throwIfFailed(com::variantChangeType(&position, &key, com::VariantType::Int32));
    return collection(int(position.int32Value));
}

// A field or a parameter: Item is dao::Field or dao::Parameter, which have a value and a name.
template <class Item>
class ValueObject final : public com::DualObject<ValueObject<Item>, _NamedValue> {
public:
    explicit ValueObject(Item item) : item_(std::move(item)) {}

    // Value stands in the table twice under one dispid, once to read and once to write; the kind
    // of the call picks the entry. The table is static because the returned span just points at
    // it.
    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_NamedValue::get_Value>(u"Value", dispid::kValue),
            DispatchEntry::propertyPut<&_NamedValue::put_Value>(u"Value", dispid::kValue),
            DispatchEntry::propertyGet<&_NamedValue::get_Name>(u"Name", dispid::kName),
        };
        return kTable;
    }

    Status get_Value(com::Variant* value) override {
        // guard() is reached through this-> because the base class depends on Item, so its members
        // are not found by plain name. The VariantValue owns the result until release() hands it
        // to the caller, who must then clear it.
        return this->guard([&] { com::outArgument(value) = com::VariantValue(objectModelCall([&] { return item_.Value(); })).release(); });
    }
    Status put_Value(com::Variant value) override {
        return this->guard([&] { objectModelCall([&] { item_.SetValue(toQVariant(value)); }); });
    }
    Status get_Name(com::ComString* name) override {
        return this->guard([&] { com::outArgument(name) = com::UniqueComString(objectModelCall([&] { return item_.Name(); })).release(); });
    }

private:
    // Private, so a wrapper cannot live on the stack or be deleted through this class; virtual, so
    // the base class can destroy it. The other wrappers do the same.
    ~ValueObject() override = default;

    Item item_;
};

using FieldObject = ValueObject<Field>;
using ParameterObject = ValueObject<Parameter>;

class RecordsetObject final : public com::DualObject<RecordsetObject, _Recordset> {
public:
    explicit RecordsetObject(Recordset recordset) : recordset_(std::move(recordset)) {}

    // Dispids need to be unique just within one interface: Fields here, Value of a field and
    // Parameters of a query definition are all 0. Fields takes its key as an argument of the
    // property get, so rs("CodeValue10") reaches get_Fields as the default member.
    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_Recordset::get_Fields>(u"Fields", dispid::kFields),
            DispatchEntry::propertyGet<&_Recordset::get_BOF>(u"BOF", dispid::kBof),
            DispatchEntry::propertyGet<&_Recordset::get_EOF>(u"EOF", dispid::kEof),
            DispatchEntry::method<&_Recordset::MoveFirst>(u"MoveFirst", dispid::kMoveFirst),
            DispatchEntry::method<&_Recordset::MoveLast>(u"MoveLast", dispid::kMoveLast),
            DispatchEntry::method<&_Recordset::MoveNext>(u"MoveNext", dispid::kMoveNext),
            DispatchEntry::method<&_Recordset::MovePrevious>(u"MovePrevious", dispid::kMovePrevious),
            DispatchEntry::method<&_Recordset::Edit>(u"Edit", dispid::kEdit),
            DispatchEntry::method<&_Recordset::AddNew>(u"AddNew", dispid::kAddNew),
            DispatchEntry::method<&_Recordset::Update>(u"Update", dispid::kUpdate),
            DispatchEntry::method<&_Recordset::CancelUpdate>(u"CancelUpdate", dispid::kCancelUpdate),
            DispatchEntry::method<&_Recordset::Delete>(u"Delete", dispid::kDelete),
            DispatchEntry::propertyGet<&_Recordset::get_EditMode>(u"EditMode", dispid::kEditMode),
            DispatchEntry::propertyGet<&_Recordset::get_Updatable>(u"Updatable", dispid::kUpdatable),
            DispatchEntry::method<&_Recordset::Close>(u"Close", dispid::kClose),
        };
        return kTable;
    }

    Status get_Fields(com::Variant key, com::IDispatch** field) override {
        return guard([&] {
            // The caller's pointer is cleared before the lookup, so a key that is not found leaves
            // null in it and no stale address. The other methods that hand out an object keep the
            // same order.
            com::IDispatch*& slot = com::outArgument(field);
            slot = nullptr;
            // The generic lambda lets item() call Fields with a QString or an int, and overload
            // resolution picks the lookup by name or by position.
            Field found = objectModelCall([&] { return item([&](auto k) { return recordset_.Fields(k); }, key); });
            // A new wrapper is made on each call, so two lookups of one field give two objects.
            // detach() gives up the ComPtr's reference without releasing it; that reference is now
            // the caller's.
            slot = com::makeObject<FieldObject>(std::move(found)).detach();
        });
    }
    Status get_BOF(com::VariantBool* bof) override { return flag(bof, [&] { return recordset_.Bof(); }); }
    Status get_EOF(com::VariantBool* eof) override { return flag(eof, [&] { return recordset_.Eof(); }); }
    Status MoveFirst() override { return call([&] { recordset_.MoveFirst(); }); }
    Status MoveLast() override { return call([&] { recordset_.MoveLast(); }); }
    Status MoveNext() override { return call([&] { recordset_.MoveNext(); }); }
    Status MovePrevious() override { return call([&] { recordset_.MovePrevious(); }); }
    Status Edit() override { return call([&] { recordset_.Edit(); }); }
    Status AddNew() override { return call([&] { recordset_.AddNew(); }); }
    Status Update() override { return call([&] { recordset_.Update(); }); }
    Status CancelUpdate() override { return call([&] { recordset_.CancelUpdate(); }); }
    Status Delete() override { return call([&] { recordset_.Delete(); }); }
    Status get_EditMode(std::int32_t* mode) override {
        return guard([&] { com::outArgument(mode) = objectModelCall([&] { return recordset_.EditMode(); }); });
    }
    Status get_Updatable(com::VariantBool* updatable) override {
        return flag(updatable, [&] { return recordset_.Updatable(); });
    }
    Status Close() override { return call([&] { recordset_.Close(); }); }

private:
    ~RecordsetObject() override = default;

    template <class Work>
    Status call(Work&& work) {
        return guard([&] { objectModelCall(work); });
    }
    // For Boolean properties: the C++ bool must become a VariantBool, whose true is -1 and not 1.
    template <class Work>
    Status flag(com::VariantBool* value, Work&& work) {
        return guard([&] { com::outArgument(value) = com::toVariantBool(objectModelCall(work)); });
    }

    Recordset recordset_;
};

// Returns a bare pointer that carries one reference, so the result must go straight into an out
// slot, as both OpenRecordset methods do; dropping it would leak the object.
com::IDispatch* newRecordsetObject(Recordset recordset) {
    return com::makeObject<RecordsetObject>(std::move(recordset)).detach();
}

class QueryDefObject final : public com::DualObject<QueryDefObject, _QueryDef> {
public:
    explicit QueryDefObject(QueryDef query) : query_(std::move(query)) {}

    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_QueryDef::get_Parameters>(u"Parameters", dispid::kParameters),
            DispatchEntry::propertyGet<&_QueryDef::get_SQL>(u"SQL", dispid::kSql),
            DispatchEntry::propertyPut<&_QueryDef::put_SQL>(u"SQL", dispid::kSql),
            DispatchEntry::method<&_QueryDef::OpenRecordset>(u"OpenRecordset", dispid::kOpenRecordset,
                                                             {.returnsResult = true, .optionalArguments = 2}),
            DispatchEntry::method<&_QueryDef::Execute>(u"Execute", dispid::kExecute),
            DispatchEntry::method<&_QueryDef::Close>(u"Close", dispid::kClose),
        };
        return kTable;
    }

    Status get_Parameters(com::Variant key, com::IDispatch** parameter) override {
        return guard([&] {
            com::IDispatch*& slot = com::outArgument(parameter);
            slot = nullptr;
            Parameter found = objectModelCall([&] { return item([&](auto k) { return query_.Parameters(k); }, key); });
            slot = com::makeObject<ParameterObject>(std::move(found)).detach();
        });
    }
    Status get_SQL(com::ComString* text) override {
        return guard([&] { com::outArgument(text) = com::UniqueComString(query_.SQL()).release(); });
    }
    Status put_SQL(com::ComString text) override {
        return guard([&] { objectModelCall([&] { query_.SetSQL(com::toQString(text)); }); });
    }
    Status OpenRecordset(std::int32_t type, std::int32_t options, com::IDispatch** recordset) override {
        return guard([&] {
            com::IDispatch*& slot = com::outArgument(recordset);
            slot = nullptr;
            slot = newRecordsetObject(objectModelCall([&] { return query_.OpenRecordset(type, options); }));
        });
    }
    Status Execute() override {
        return guard([&] { objectModelCall([&] { query_.Execute(); }); });
    }
    Status Close() override {
        return guard([&] { objectModelCall([&] { query_.Close(); }); });
    }

private:
    ~QueryDefObject() override = default;

    QueryDef query_;
};

class DatabaseObject final : public com::DualObject<DatabaseObject, _Database> {
public:
    explicit DatabaseObject(Database database) : database_(std::move(database)) {}

    // Optional arguments count from the end, with the result left out: OpenRecordset still needs
    // its source, while CreateQueryDef can be called with neither name nor text.
    static std::span<const DispatchEntry> dispatchTable() {
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_Database::get_Name>(u"Name", dispid::kName),
            DispatchEntry::propertyGet<&_Database::get_Updatable>(u"Updatable", dispid::kUpdatable),
            DispatchEntry::method<&_Database::OpenRecordset>(u"OpenRecordset", dispid::kOpenRecordset,
                                                             {.returnsResult = true, .optionalArguments = 2}),
            DispatchEntry::method<&_Database::CreateQueryDef>(u"CreateQueryDef", dispid::kCreateQueryDef,
                                                              {.returnsResult = true, .optionalArguments = 2}),
            DispatchEntry::method<&_Database::Execute>(u"Execute", dispid::kExecute),
            DispatchEntry::method<&_Database::Close>(u"Close", dispid::kClose),
        };
        return kTable;
    }

    // Database::Name() reads the stored name without asking for the driver, so this works on a
    // closed database too and goes without objectModelCall().
    Status get_Name(com::ComString* name) override {
        return guard([&] { com::outArgument(name) = com::UniqueComString(database_.Name()).release(); });
    }
    Status get_Updatable(com::VariantBool* updatable) override {
        return guard([&] { com::outArgument(updatable) = com::toVariantBool(objectModelCall([&] { return database_.Updatable(); })); });
    }
    Status OpenRecordset(com::ComString source, std::int32_t type, std::int32_t options,
                         com::IDispatch** recordset) override {
        return guard([&] {
            com::IDispatch*& slot = com::outArgument(recordset);
            slot = nullptr;
            slot = newRecordsetObject(
                objectModelCall([&] { return database_.OpenRecordset(com::toQString(source), type, options); }));
        });
    }
    Status CreateQueryDef(com::ComString name, com::ComString sqlText, com::IDispatch** queryDef) override {
        return guard([&] {
            com::IDispatch*& slot = com::outArgument(queryDef);
            slot = nullptr;
            QueryDef query =
                objectModelCall([&] { return database_.CreateQueryDef(com::toQString(name), com::toQString(sqlText)); });
            slot = com::makeObject<QueryDefObject>(std::move(query)).detach();
        });
    }
    Status Execute(com::ComString query) override {
        return guard([&] { objectModelCall([&] { database_.Execute(com::toQString(query)); }); });
    }
    // Closes the state that copies of the Database share, so its other holders find it closed too.
    // A second call fails, because Database::Close() asks for the open driver first.
    Status Close() override {
        return guard([&] { objectModelCall([&] { database_.Close(); }); });
    }

private:
    ~DatabaseObject() override = default;

    Database database_;
};

}  // namespace

com::ComPtr<com::IDispatch> wrapDatabase(const Database& database) {
    return com::makeObject<DatabaseObject>(database);
}

}  // namespace pubs::dao::automation
