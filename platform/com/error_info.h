#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/com_string.h"

namespace pubs::com {

// The standard error-information object: what a failing call leaves for its caller beside
// the status code. Strings handed out are the caller's to free.
struct IErrorInfo : IUnknown {
    static constexpr auto kIid =
        interfaceId<IErrorInfo, IUnknown>("{1CF2B120-547D-101B-8E65-08002B2BF9B0}");

    virtual Status GetGUID(Guid* iid) = 0;  // the interface whose call failed
    virtual Status GetSource(ComString* source) = 0;
    virtual Status GetDescription(ComString* description) = 0;
    virtual Status GetHelpFile(ComString* helpFile) = 0;
    virtual Status GetHelpContext(std::uint32_t* helpContext) = 0;
};

// How a failing component fills one in; the object made by createErrorInfo answers both.
struct ICreateErrorInfo : IUnknown {
    static constexpr auto kIid =
        interfaceId<ICreateErrorInfo, IUnknown>("{22F03340-547D-101B-8E65-08002B2BF9B0}");

    virtual Status SetGUID(const Guid& iid) = 0;
    virtual Status SetSource(const char16_t* source) = 0;
    virtual Status SetDescription(const char16_t* description) = 0;
    virtual Status SetHelpFile(const char16_t* helpFile) = 0;
    virtual Status SetHelpContext(std::uint32_t helpContext) = 0;
};

// The thread's last error information. Setting replaces it (null clears it); getting hands
// it over and clears it, returning kFalse and a null object when there is none. Each thread
// has its own, so a caller reads what the call it just made on this thread left.
Status createErrorInfo(ICreateErrorInfo** object) noexcept;
Status setErrorInfo(IErrorInfo* info) noexcept;
Status getErrorInfo(IErrorInfo** info) noexcept;

}  // namespace pubs::com

