#pragma once

#include <QString>

#include <cstdint>

namespace pubs::com {

// The result of every call across the component boundary: a 32-bit signed value in the
// standard layout (sign bit = failure, then facility and code), so the numbers the programs
// show are the numbers the original platform reported.
using Status = std::int32_t;

constexpr bool succeeded(Status status) { return status >= 0; }
constexpr bool failed(Status status) { return status < 0; }

namespace detail {
constexpr Status status(std::uint32_t bits) { return static_cast<Status>(bits); }
}  // namespace detail

constexpr Status kOk = 0;
constexpr Status kFalse = 1;  // success, but "no" (DllCanUnloadNow, getErrorInfo with none)

constexpr Status kNotImplemented = detail::status(0x80004001);
constexpr Status kNoInterface = detail::status(0x80004002);
constexpr Status kPointer = detail::status(0x80004003);  // a required pointer was null
constexpr Status kFail = detail::status(0x80004005);
constexpr Status kUnexpected = detail::status(0x8000FFFF);
constexpr Status kOutOfMemory = detail::status(0x8007000E);
constexpr Status kInvalidArgument = detail::status(0x80070057);

constexpr Status kNoAggregation = detail::status(0x80040110);
constexpr Status kClassNotAvailable = detail::status(0x80040111);  // the library lacks the class
constexpr Status kRegistryReadError = detail::status(0x80040150);  // registry file unreadable
constexpr Status kRegistryWriteError = detail::status(0x80040151);
constexpr Status kClassNotRegistered = detail::status(0x80040154);
constexpr Status kBadClassString = detail::status(0x800401F3);  // neither a ProgID nor a class id
constexpr Status kErrorInLibrary = detail::status(0x800401F9);  // the library would not load
constexpr Status kWrongThread = detail::status(0x8001010E);

constexpr Status kMemberNotFound = detail::status(0x80020003);
constexpr Status kParameterNotFound = detail::status(0x80020004);  // an unsupported named argument
constexpr Status kTypeMismatch = detail::status(0x80020005);
constexpr Status kUnknownName = detail::status(0x80020006);
constexpr Status kException = detail::status(0x80020009);  // details are in the ExceptionInfo
constexpr Status kOverflow = detail::status(0x8002000A);
constexpr Status kBadParameterCount = detail::status(0x8002000E);

// Components number their own errors from here (the object-error base): base + 1, base + 2...
constexpr Status kObjectErrorBase = detail::status(0x80040000);

// A short English text for the codes above, for a failure that came without a description;
// other codes read "Error 0x...".
QString statusText(Status status);

}  // namespace pubs::com
