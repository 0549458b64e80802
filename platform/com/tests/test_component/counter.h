#pragma once

// The contract of the test component library: a counter with a dual interface, and a class
// whose creation always fails. Tests and the library include it; tests load the library
// only through the runtime.

#include "platform/com/dispatch.h"

namespace pubs::com::testing {

constexpr Guid kTypeLibraryId = Guid::literal("{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E00}");
constexpr Guid kCounterClassId = Guid::literal("{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E01}");
constexpr Guid kBrokenClassId = Guid::literal("{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E02}");
inline constexpr char16_t kCounterProgId[] = u"PubsComTest.Counter";
inline constexpr char16_t kBrokenProgId[] = u"PubsComTest.Broken";

constexpr Status kCounterError = kObjectErrorBase + 1;  // Fail, and Clone with a bad amount
constexpr Status kCreationError = kObjectErrorBase + 5;  // creating a Broken

namespace dispid {
constexpr DispId kAdd = 0x60030000;
constexpr DispId kValue = 0x60030001;
constexpr DispId kLabel = 0x60030002;
constexpr DispId kFail = 0x60030003;
constexpr DispId kClone = 0x60030004;
constexpr DispId kShout = 0x60030005;
constexpr DispId kReset = 0x60030006;
}  // namespace dispid

struct _Counter : IDispatch {
    static constexpr auto kIid = interfaceId<_Counter, IDispatch>("{5B1B8F60-3C2A-4E7B-9E0D-0A1C2B3D4E10}");

    virtual Status Add(std::int32_t amount) = 0;
    virtual Status get_Value(std::int32_t* value) = 0;
    virtual Status put_Value(std::int32_t value) = 0;
    // "<text>=<value>", the text upper-cased when *pbUpper; writes neither argument.
    virtual Status Label(ComString* psText, VariantBool* pbUpper, ComString* result) = 0;
    // Always fails with kCounterError: "The counter failed.\r\n<reason>\r\n".
    virtual Status Fail(ComString* psReason) = 0;
    // A new counter holding this one's value plus the number in *psAdd (optional; empty is 0).
    virtual Status Clone(ComString* psAdd, IDispatch** result) = 0;
    // Replaces the caller's text by itself upper-cased with "!" appended.
    virtual Status Shout(ComString* psText) = 0;
    virtual Status Reset() = 0;
};

}  // namespace pubs::com::testing
