#pragma once

#include "platform/com/variant.h"

#include <vector>

namespace pubs::com {

// A member's dispatch id.
using DispId = std::int32_t;
constexpr DispId kDispIdUnknown = -1;
constexpr DispId kDispIdPropertyPut = -3;  // the named argument that carries a property's new value

// What Invoke is asked to do; bit flags, as a caller that does not know whether a name is a
// method or a property asks for both.
enum class InvokeKind : std::uint16_t {
    Method = 1,
    PropertyGet = 2,
    PropertyPut = 4,     // "let": the value is copied in
    PropertyPutRef = 8,  // "set": an object is stored by reference
};
constexpr std::uint16_t operator|(InvokeKind a, InvokeKind b) {
    return static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b);
}

// The arguments of one Invoke. They are in reverse order, as the platform passes them: the
// last argument first, the first argument at arguments[argumentCount - 1]. A property put
// passes its value as arguments[0] with the named id kDispIdPropertyPut. Arguments belong to
// the caller; a by-reference argument lets the callee change the caller's storage.
struct DispatchParams {
    Variant* arguments = nullptr;
    DispId* namedArgumentIds = nullptr;
    std::uint32_t argumentCount = 0;
    std::uint32_t namedArgumentCount = 0;
};

// What a member that failed inside Invoke reports (Invoke then returns kException). The
// strings are the caller's to free (clearExceptionInfo).
struct ExceptionInfo {
    std::uint16_t code = 0;
    std::uint16_t reserved = 0;
    ComString source = nullptr;
    ComString description = nullptr;
    ComString helpFile = nullptr;
    std::uint32_t helpContext = 0;
    void* reserved2 = nullptr;
    Status (*deferredFillIn)(ExceptionInfo*) = nullptr;
    Status status = kOk;  // the member's own status code
};
void clearExceptionInfo(ExceptionInfo* info) noexcept;

// Late binding: members found by name and called by id with variant arguments. A dual
// interface derives from this and adds its methods after it, so the same members are reachable
// through the table and through Invoke.
struct IDispatch : IUnknown {
    static constexpr auto kIid =
        interfaceId<IDispatch, IUnknown>("{00020400-0000-0000-C000-000000000046}");

    virtual Status GetTypeInfoCount(std::uint32_t* count) = 0;
    // Type information is not offered by this runtime's objects (kNotImplemented).
    virtual Status GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** typeInfo) = 0;
    // names[0] is a member name (matched without regard to case), names[1...] its argument
    // names; each unknown one gets kDispIdUnknown and the call returns kUnknownName.
    virtual Status GetIDsOfNames(const Guid& iid, const char16_t* const* names, std::uint32_t count,
                                 std::uint32_t locale, DispId* ids) = 0;
    // `flags` is InvokeKind bits; `iid` is reserved (null). A failing member fills
    // `exception` (when given) and the call returns kException; `argumentError` receives the
    // position in params->arguments of an argument that could not be converted.
    virtual Status Invoke(DispId id, const Guid& iid, std::uint32_t locale, std::uint16_t flags,
                          DispatchParams* params, Variant* result, ExceptionInfo* exception,
                          std::uint32_t* argumentError) = 0;
};

// Calling an automation object from the suite: each throws ComError with the member's status
// and description. Arguments are given in their natural order; by-reference arguments are
// made with VariantValue::reference.
DispId dispIdOf(IDispatch* object, QStringView name);
VariantValue invoke(IDispatch* object, DispId id, InvokeKind kind,
                    const std::vector<VariantValue>& arguments = {});
VariantValue invoke(IDispatch* object, QStringView name, InvokeKind kind,
                    const std::vector<VariantValue>& arguments = {});

}  // namespace pubs::com

Q_DECLARE_METATYPE(pubs::com::ComPtr<pubs::com::IDispatch>)
