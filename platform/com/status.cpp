/*
 * Turns a status code into a short English sentence through one switch, without any state. Success
 * codes have texts too, so a caller interested only in failures has to test with failed() first. A
 * constant added to the header shows as a bare number until it gets a case here, and two constants
 * with the same value would not compile as case labels.
 */
#include "platform/com/status.h"

namespace pubs::com {

QString statusText(Status status) {
    switch (status) {
    case kOk: return QStringLiteral("The operation completed.");
    case kFalse: return QStringLiteral("The operation completed with a negative answer.");
    case kNotImplemented: return QStringLiteral("Not implemented.");
    case kNoInterface: return QStringLiteral("No such interface supported.");
    case kPointer: return QStringLiteral("Invalid pointer.");
    case kFail: return QStringLiteral("Unspecified error.");
    case kUnexpected: return QStringLiteral("Catastrophic failure.");
    case kOutOfMemory: return QStringLiteral("Out of memory.");
    case kInvalidArgument: return QStringLiteral("One or more arguments are invalid.");
    case kNoAggregation: return QStringLiteral("Class does not support aggregation.");
    case kClassNotAvailable: return QStringLiteral("The library does not provide the class.");
    case kRegistryReadError: return QStringLiteral("Could not read the component registry.");
    case kRegistryWriteError: return QStringLiteral("Could not write the component registry.");
    case kClassNotRegistered: return QStringLiteral("Class not registered.");
    case kBadClassString: return QStringLiteral("Invalid class string.");
    case kErrorInLibrary: return QStringLiteral("The component library could not be loaded.");
    case kWrongThread: return QStringLiteral(
        "The object was called from a thread other than the one that created it.");
    case kMemberNotFound: return QStringLiteral("Member not found.");
    case kParameterNotFound: return QStringLiteral("Parameter not found.");
    case kTypeMismatch: return QStringLiteral("Type mismatch.");
    case kUnknownName: return QStringLiteral("Unknown name.");
    case kException: return QStringLiteral("Exception occurred.");
    case kOverflow: return QStringLiteral("Overflow.");
    case kBadParameterCount: return QStringLiteral("Invalid number of parameters.");
    // Takes codes without a case, such as most numbers that components count up from
    // kObjectErrorBase. The unsigned 32-bit cast and the zero fill give eight hex digits: base + 1
    // prints as "Error 0x80040001." and 5 as "Error 0x00000005."
    default:
        return QStringLiteral("Error 0x%1.").arg(static_cast<std::uint32_t>(status), 8, 16,
                                                 QLatin1Char('0'));
    }
}

}  // namespace pubs::com
