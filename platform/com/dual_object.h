#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <span>
#include <tuple>
#include <utility>

namespace pubs::com {

namespace detail {

// One Invoke being served, with its arguments in their natural order.
class DispatchCall {
public:
    DispatchCall(const DispatchParams& params, Variant* result, std::uint32_t* argumentError)
        : params_(params), result_(result), argumentError_(argumentError) {}

    std::uint32_t count() const { return params_.argumentCount; }
    const Variant& argument(std::uint32_t position) const {
        return params_.arguments[params_.argumentCount - 1 - position];
    }
    Variant* result() const { return result_; }
    // An argument could not be converted: reports where, as Invoke's caller expects.
    Status refuseArgument(std::uint32_t position, Status status) {
        if (argumentError_)
            *argumentError_ = params_.argumentCount - 1 - position;
        argumentRefused_ = true;
        return status;
    }
    bool argumentRefused() const { return argumentRefused_; }

private:
    const DispatchParams& params_;
    Variant* result_;
    std::uint32_t* argumentError_;
    bool argumentRefused_ = false;
};

using Invoker = Status (*)(IDispatch* self, DispatchCall& call) noexcept;

// Which member of Variant holds a T, for the types a dispatch member may take.
template <class T>
struct VariantSlot {
    static constexpr bool kSupported = false;
};
template <class T, VariantType Type, T Variant::*Value, T* Variant::*Reference>
struct VariantSlotOf {
    static constexpr bool kSupported = true;
    static constexpr VariantType kType = Type;
    static constexpr auto kValue = Value;
    static constexpr auto kReference = Reference;
};
template <> struct VariantSlot<std::int16_t>
    : VariantSlotOf<std::int16_t, VariantType::Int16, &Variant::int16Value, &Variant::int16Ref> {};
template <> struct VariantSlot<std::int32_t>
    : VariantSlotOf<std::int32_t, VariantType::Int32, &Variant::int32Value, &Variant::int32Ref> {};
template <> struct VariantSlot<double>
    : VariantSlotOf<double, VariantType::Double, &Variant::doubleValue, &Variant::doubleRef> {};
template <> struct VariantSlot<VariantBool>
    : VariantSlotOf<VariantBool, VariantType::Boolean, &Variant::boolValue, &Variant::boolRef> {};
template <> struct VariantSlot<ComString>
    : VariantSlotOf<ComString, VariantType::String, &Variant::stringValue, &Variant::stringRef> {};
template <> struct VariantSlot<IDispatch*>
    : VariantSlotOf<IDispatch*, VariantType::Dispatch, &Variant::dispatchValue, &Variant::dispatchRef> {};
template <> struct VariantSlot<IUnknown*>
    : VariantSlotOf<IUnknown*, VariantType::Unknown, &Variant::unknownValue, &Variant::unknownRef> {};

// Turns one Invoke argument into the parameter P of a member: by value (the member gets its
// own converted copy, freed after the call) or by reference (T*: the caller's own storage when
// the argument is a by-reference variant of that type, else a converted copy, as a late-bound
// caller passing a value expects).
template <class P>
class Argument {
    static constexpr bool kByValue = VariantSlot<P>::kSupported;
    using Slot = std::conditional_t<kByValue, VariantSlot<P>, VariantSlot<std::remove_pointer_t<P>>>;
    static_assert(Slot::kSupported, "a dispatch member takes a parameter type Variant cannot carry");

public:
    Argument() = default;
    Argument(const Argument&) = delete;
    ~Argument() { variantClear(&converted_); }

    Status load(DispatchCall& call, std::uint32_t position) noexcept {
        if (position >= call.count()) {  // a trailing optional argument left out
            converted_.type = typeCode(Slot::kType);
            return kOk;
        }
        const Variant& argument = call.argument(position);
        if constexpr (!kByValue) {
            if (argument.type == byReference(Slot::kType)) {
                reference_ = argument.*Slot::kReference;
                return kOk;
            }
        }
        const Status status = variantChangeType(&converted_, &argument, Slot::kType);
        return failed(status) ? call.refuseArgument(position, status) : kOk;
    }

    P get() noexcept {
        if constexpr (kByValue)
            return converted_.*Slot::kValue;
        else
            return reference_ ? reference_ : &(converted_.*Slot::kValue);
    }

private:
    Variant converted_;
    P reference_{};  // used by the by-reference form only
};

// A parameter of any kind (a Variant by value): the member gets its own copy of the value,
// dereferenced when the caller passed it by reference, freed after the call.
template <>
class Argument<Variant> {
public:
    Argument() = default;
    Argument(const Argument&) = delete;
    ~Argument() { variantClear(&value_); }

    Status load(DispatchCall& call, std::uint32_t position) noexcept {
        if (position >= call.count())
            return kOk;  // a trailing optional argument left out: Empty
        const Variant& argument = call.argument(position);
        const Status status =
            argument.type & kByReference
                ? variantChangeType(&value_, &argument, VariantType(argument.type & ~kByReference))
                : variantCopy(&value_, &argument);
        return failed(status) ? call.refuseArgument(position, status) : kOk;
    }
    Variant get() noexcept { return value_; }

private:
    Variant value_;
};

// The [out, retval] parameter of a member: a slot the member fills, handed to the caller as
// the result variant (or freed when the caller asked for none).
template <class P>
class Result {
    using Slot = VariantSlot<std::remove_pointer_t<P>>;

public:
    Result() { owned_.type = typeCode(Slot::kType); }
    Result(const Result&) = delete;
    ~Result() { variantClear(&owned_); }

    P slot() noexcept { return &(owned_.*Slot::kValue); }
    void handTo(Variant* result) noexcept {
        if (result)
            *result = std::exchange(owned_, Variant{});
    }

private:
    Variant owned_;
};

// A result of any kind: the member fills the whole variant.
template <>
class Result<Variant*> {
public:
    Result() = default;
    Result(const Result&) = delete;
    ~Result() { variantClear(&owned_); }

    Variant* slot() noexcept { return &owned_; }
    void handTo(Variant* result) noexcept {
        if (result)
            *result = std::exchange(owned_, Variant{});
    }

private:
    Variant owned_;
};

template <class Member>
struct MemberTraits;
template <class C, class... P>
struct MemberTraits<Status (C::*)(P...)> {
    using Class = C;
    using Parameters = std::tuple<P...>;
};
template <class C, class... P>
struct MemberTraits<Status (C::*)(P...) noexcept> : MemberTraits<Status (C::*)(P...)> {};

template <auto Member, bool ReturnsResult, std::size_t... I>
Status invokeWith(IDispatch* self, DispatchCall& call, std::index_sequence<I...>) noexcept {
    using Traits = MemberTraits<decltype(Member)>;
    using Parameters = typename Traits::Parameters;
    std::tuple<Argument<std::tuple_element_t<I, Parameters>>...> arguments;
    Status status = kOk;
    ((status = succeeded(status) ? std::get<I>(arguments).load(call, I) : status), ...);
    if (failed(status))
        return status;
    // A static_cast from IDispatch: the member's class derives from it along one line.
    auto* object = static_cast<typename Traits::Class*>(self);
    if constexpr (ReturnsResult) {
        Result<std::tuple_element_t<std::tuple_size_v<Parameters> - 1, Parameters>> result;
        status = (object->*Member)(std::get<I>(arguments).get()..., result.slot());
        if (succeeded(status))
            result.handTo(call.result());
        return status;
    } else {
        return (object->*Member)(std::get<I>(arguments).get()...);
    }
}

template <auto Member, bool ReturnsResult>
Status invokeMember(IDispatch* self, DispatchCall& call) noexcept {
    constexpr std::size_t kCount =
        std::tuple_size_v<typename MemberTraits<decltype(Member)>::Parameters> - (ReturnsResult ? 1 : 0);
    return invokeWith<Member, ReturnsResult>(self, call, std::make_index_sequence<kCount>());
}

template <auto Member>
constexpr std::uint32_t parameterCount() {
    return std::tuple_size_v<typename MemberTraits<decltype(Member)>::Parameters>;
}

// Whether the member's last parameter can be its [out, retval] result.
template <auto Member>
constexpr bool canReturnResult() {
    using Parameters = typename MemberTraits<decltype(Member)>::Parameters;
    if constexpr (std::tuple_size_v<Parameters> == 0) {
        return false;
    } else {
        using Last = std::tuple_element_t<std::tuple_size_v<Parameters> - 1, Parameters>;
        return std::is_same_v<Last, Variant*> ||
               (std::is_pointer_v<Last> && VariantSlot<std::remove_pointer_t<Last>>::kSupported);
    }
}

template <auto Member>
constexpr Invoker resultInvoker() {
    if constexpr (canReturnResult<Member>())
        return &invokeMember<Member, true>;
    else
        return nullptr;
}

// Not constexpr on purpose: reaching one while a dispatch table is built stops the compile.
inline void memberCannotReturnAResult() {}
inline void moreOptionalArgumentsThanArguments() {}

}  // namespace detail

struct MethodOptions {
    bool returnsResult = false;           // the last parameter is the [out, retval] result
    std::uint32_t optionalArguments = 0;  // trailing arguments a late-bound caller may leave out
};

// One line of a class's dispatch table: a name, a dispatch id, what it answers (a method or a
// property's get, let or set) and the member function Invoke calls, normally the dual
// interface's own method, so a call by name and a call through the table run the same code.
// Arguments are converted to the member's parameter types: std::int16_t, std::int32_t, double,
// VariantBool, ComString, IDispatch*, IUnknown*, or a pointer to one of them (by reference); a
// Variant parameter takes a value of any kind, and a Variant* result gives one.
struct DispatchEntry {
    const char16_t* name;
    DispId id;
    InvokeKind kind;
    std::uint32_t arguments;  // not counting the result
    std::uint32_t optionalArguments;
    detail::Invoker invoker;

    template <auto Member>
    static constexpr DispatchEntry method(const char16_t* name, DispId id, MethodOptions options = {}) {
        if (options.returnsResult && !detail::canReturnResult<Member>())
            detail::memberCannotReturnAResult();
        const std::uint32_t arguments = detail::parameterCount<Member>() - (options.returnsResult ? 1 : 0);
        if (options.optionalArguments > arguments)
            detail::moreOptionalArgumentsThanArguments();
        return {name, id, InvokeKind::Method, arguments, options.optionalArguments,
                options.returnsResult ? detail::resultInvoker<Member>() : &detail::invokeMember<Member, false>};
    }
    // The last parameter is the property's value, returned.
    template <auto Member>
    static constexpr DispatchEntry propertyGet(const char16_t* name, DispId id) {
        if (!detail::canReturnResult<Member>())
            detail::memberCannotReturnAResult();
        return {name, id, InvokeKind::PropertyGet, detail::parameterCount<Member>() - 1, 0,
                detail::resultInvoker<Member>()};
    }
    // The last parameter is the new value.
    template <auto Member>
    static constexpr DispatchEntry propertyPut(const char16_t* name, DispId id) {
        return {name, id, InvokeKind::PropertyPut, detail::parameterCount<Member>(), 0,
                &detail::invokeMember<Member, false>};
    }
    template <auto Member>
    static constexpr DispatchEntry propertyPutRef(const char16_t* name, DispId id) {
        return {name, id, InvokeKind::PropertyPutRef, detail::parameterCount<Member>(), 0,
                &detail::invokeMember<Member, false>};
    }
};

namespace detail {
Status dispatchIdsOfNames(std::span<const DispatchEntry> table, const char16_t* const* names,
                          std::uint32_t count, DispId* ids) noexcept;
Status dispatchInvoke(std::span<const DispatchEntry> table, IDispatch* self, DispId id,
                      std::uint16_t flags, DispatchParams* params, Variant* result,
                      ExceptionInfo* exception, std::uint32_t* argumentError) noexcept;
}  // namespace detail

// The base of a class with a dual interface Dual (and any Others): implements IDispatch from
// the class's dispatch table, which Derived provides once as
//
//     static std::span<const DispatchEntry> dispatchTable() {
//         static constexpr DispatchEntry kTable[] = {
//             DispatchEntry::method<&_cAuthor::DeleteAuthor>(u"DeleteAuthor", 0x60030002),
//             ...
//         };
//         return kTable;
//     }
//
// Invoke converts the arguments, calls the member through the vtable and turns a failure
// into kException with the member's error information in the ExceptionInfo. Calls from a
// thread other than the creating one get kWrongThread, by either road.
template <class Derived, class Dual, class... Others>
class DualObject : public Object<Dual, Others...> {
public:
    Status GetTypeInfoCount(std::uint32_t* count) override {
        if (!count)
            return kPointer;
        *count = 0;
        return kOk;
    }
    Status GetTypeInfo(std::uint32_t, std::uint32_t, void** typeInfo) override {
        if (typeInfo)
            *typeInfo = nullptr;
        return kNotImplemented;
    }
    Status GetIDsOfNames(const Guid&, const char16_t* const* names, std::uint32_t count,
                         std::uint32_t, DispId* ids) override {
        return detail::dispatchIdsOfNames(Derived::dispatchTable(), names, count, ids);
    }
    Status Invoke(DispId id, const Guid&, std::uint32_t, std::uint16_t flags, DispatchParams* params,
                  Variant* result, ExceptionInfo* exception, std::uint32_t* argumentError) override {
        if (!this->onOwnerThread())
            return detail::reportWrongThread(iidOf<Dual>());
        return detail::dispatchInvoke(Derived::dispatchTable(), static_cast<Dual*>(this), id, flags,
                                      params, result, exception, argumentError);
    }
};

}  // namespace pubs::com
