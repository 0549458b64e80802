#pragma once

#include "platform/com/guid.h"
#include "platform/com/status.h"

#include <cstdint>
#include <type_traits>

namespace pubs::com {

// The identifier of interface I, with the interface it derives from. Each interface declares
// one as its own static member:
//
//     struct _cAuthor : IDispatch {
//         static constexpr auto kIid = interfaceId<_cAuthor, IDispatch>("{1AAC4EAC-...}");
//         ...
//     };
//
// Carrying I in the type lets iidOf<I>() refuse an interface that forgot its kIid and would
// otherwise answer with the identifier it inherited; carrying the base lets QueryInterface
// answer for every interface along the chain.
template <class I, class Base>
struct InterfaceId {
    using Interface = I;
    using BaseInterface = Base;
    Guid guid;
};

template <class I, class Base>
consteval InterfaceId<I, Base> interfaceId(std::string_view text) {
    return {Guid::literal(text)};
}

template <class I>
constexpr const Guid& iidOf() {
    static_assert(std::is_same_v<typename decltype(I::kIid)::Interface, I>,
                  "the interface does not declare its own kIid");
    return I::kIid.guid;
}

// The root of every interface. Interfaces are structs of pure virtual functions and nothing
// else: no data, no virtual destructor, single inheritance. With the Itanium C++ ABI such a
// struct is a pointer to a table of function pointers in declaration order, each taking the
// object as its first argument: the layout of the original platform's interfaces, so a client
// and a component compiled apart agree on every call.
//
// The destructor is protected and not virtual: an object is destroyed by its last Release,
// never by delete through an interface, and a virtual destructor would add table slots.
struct IUnknown {
    static constexpr auto kIid =
        interfaceId<IUnknown, void>("{00000000-0000-0000-C000-000000000046}");

    // On success *object holds an added reference; on failure it is set to null.
    virtual Status QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

}  // namespace pubs::com
