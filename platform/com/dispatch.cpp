/*
 * Carries calls by name or id through IDispatch, on both sides. For the object,
 * dispatchIdsOfNames() and dispatchInvoke() search a table of entries, check the arguments and run
 * the entry's invoker. For the caller, dispIdOf() and invoke() pack the arguments, make the call
 * and turn a failed status into a ComError. The two sides share conventions: arguments travel last
 * first, a put names its new value, and a member's own failure travels in ExceptionInfo behind
 * kException.
 */
#include "platform/com/dispatch.h"

#include "platform/com/com_error.h"
#include "platform/com/dual_object.h"

namespace pubs::com {

void clearExceptionInfo(ExceptionInfo* info) noexcept {
    if (!info)
        return;
    freeComString(info->source);
    freeComString(info->description);
    freeComString(info->helpFile);
    *info = ExceptionInfo{};
}

namespace detail {

Status dispatchIdsOfNames(std::span<const DispatchEntry> table, const char16_t* const* names,
                          std::uint32_t count, DispId* ids) noexcept {
    if (!names || !ids || count == 0)
        return kPointer;
    Status status = kOk;
    // Filled in before the search, so the caller reads defined ids even when the lookup fails.
    for (std::uint32_t i = 0; i < count; ++i)
        ids[i] = kDispIdUnknown;
    if (names[0]) {
        // The first name is the member; names after it would be its arguments. With two names,
        // ids[0] may be found while ids[1] stays unknown, and the call still answers kUnknownName.
        const QStringView name(names[0]);
        for (const DispatchEntry& entry : table) {
            if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0) {
                ids[0] = entry.id;
                break;
            }
        }
    }
    // Members take no named arguments, so any argument name is unknown.
    if (ids[0] == kDispIdUnknown || count > 1)
        status = kUnknownName;
    return status;
}

namespace {

bool answers(const DispatchEntry& entry, std::uint16_t flags) {
    // The flags may combine several kinds, such as a method call and a property get; one common
    // bit is enough.
    return (static_cast<std::uint16_t>(entry.kind) & flags) != 0;
}

bool isPut(std::uint16_t flags) { return flags & (InvokeKind::PropertyPut | InvokeKind::PropertyPutRef); }

// The member failed: its status and error information go into the caller's ExceptionInfo.
Status reportException(Status status, ExceptionInfo* exception) noexcept {
    if (!exception)
        return status;  // the error information stays for the caller to read
    ComPtr<IErrorInfo> info;
    getErrorInfo(info.put());
    if (info) {
        info->GetSource(&exception->source);
        info->GetDescription(&exception->description);
    }
    // No error information, or none with a description: the caller still gets the status as text.
    if (!exception->description)
        exception->description = allocComString(statusText(status));
    // The real status travels inside the structure while the call itself returns kException;
    // invoke() takes it out again.
    exception->status = status;
    return kException;
}

}  // namespace

Status dispatchInvoke(std::span<const DispatchEntry> table, IDispatch* self, DispId id,
                      std::uint16_t flags, DispatchParams* params, Variant* result,
                      ExceptionInfo* exception, std::uint32_t* argumentError) noexcept {
    static const DispatchParams kNoArguments;
    const DispatchParams& given = params ? *params : kNoArguments;
    if (given.argumentCount > 0 && !given.arguments)
        return kPointer;
    // Done before the remaining checks, so a call they refuse leaves an empty value and not
    // whatever the caller's memory held.
    if (result)
        variantInit(result);
    // The one named argument understood is the new value of a property put.
    const bool namedPutValue = given.namedArgumentCount == 1 && given.namedArgumentIds &&
                               given.namedArgumentIds[0] == kDispIdPropertyPut && isPut(flags);
    if (given.namedArgumentCount > 0 && !namedPutValue) {
        if (argumentError)
            *argumentError = 0;
        return kParameterNotFound;
    }
    const DispatchEntry* entry = nullptr;
    // One id can have several entries, such as a property's get and its put, so the id alone does
    // not decide.
    for (const DispatchEntry& candidate : table) {
        if (candidate.id == id && answers(candidate, flags)) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return kMemberNotFound;
    // With 3 arguments of which 1 is optional, 2 or 3 are accepted: 2 + 1 reaches 3, while 1 + 1
    // falls short. Adding avoids an unsigned subtraction that could wrap below zero.
    if (given.argumentCount > entry->arguments ||
        given.argumentCount + entry->optionalArguments < entry->arguments)
        return kBadParameterCount;

    DispatchCall call(given, result, argumentError);
    const Status status = entry->invoker(self, call);
    // A refused argument keeps its plain status, since the caller needs that together with
    // argumentError to name the argument. Other failures are the member's own and go into
    // ExceptionInfo.
    if (failed(status) && !call.argumentRefused())
        return reportException(status, exception);
    return status;
}

}  // namespace detail

namespace {

// The caller's ExceptionInfo, freed however the call ends.
struct ExceptionSlot {
    ExceptionInfo info;
    ~ExceptionSlot() { clearExceptionInfo(&info); }
};

}  // namespace

DispId dispIdOf(IDispatch* object, QStringView name) {
    if (!object)
        throw ComError(kPointer, QStringLiteral("No object to look up %1 on.").arg(name));
    const QString text = name.toString();  // zero-terminated, as the interface expects
    const char16_t* names[] = {QStringView(text).utf16()};
    DispId id = kDispIdUnknown;
    const Status status = object->GetIDsOfNames(Guid{}, names, 1, 0, &id);
    if (status == kUnknownName)
        throw ComError(status, QStringLiteral("The object has no member named %1.").arg(name));
    throwIfFailed(status);
    return id;
}

VariantValue invoke(IDispatch* object, DispId id, InvokeKind kind,
                    const std::vector<VariantValue>& arguments) {
    if (!object)
        throw ComError(kPointer, QStringLiteral("No object to call."));
    const auto count = static_cast<std::uint32_t>(arguments.size());
    // Shallow copies: the arguments stay owned by the caller's values, the callee only reads
    // them (or writes through a by-reference one).
    std::vector<Variant> reversed(count);
    // IDispatch takes arguments last first: for (a, b, c), a goes to index 2 and c to index 0.
    for (std::uint32_t i = 0; i < count; ++i)
        reversed[count - 1 - i] = arguments[i].raw();
    DispId putValue = kDispIdPropertyPut;
    DispatchParams params{reversed.data(), nullptr, count, 0};
    if (kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef) {
        // The single named id labels index 0, which after the reversal is the last of the
        // arguments. The new value of a put must therefore come last, after any index arguments.
        params.namedArgumentIds = &putValue;
        params.namedArgumentCount = 1;
    }
    VariantValue result;
    ExceptionSlot exception;
    std::uint32_t argumentError = 0;
    // Cleared first, so that the text of an earlier failure is not taken for this call's.
    setErrorInfo(nullptr);
    const Status status = object->Invoke(id, Guid{}, 0, static_cast<std::uint16_t>(kind), &params,
                                         result.get(), &exception.info, &argumentError);
    if (status == kException) {
        // The object may put off filling in the strings until they are wanted, so this has to run
        // before they are read.
        if (exception.info.deferredFillIn)
            exception.info.deferredFillIn(&exception.info);
        const Status memberStatus = exception.info.status ? exception.info.status : kException;
        throw ComError(memberStatus, toQString(exception.info.description),
                       toQString(exception.info.source));
    }
    // argumentError is an index into the reversed array; subtracting it from the count gives the
    // position as declared, from 1. With 3 arguments, index 0 is argument 3 and index 2 is
    // argument 1. The comparison with count keeps calls without arguments out.
    if ((status == kTypeMismatch || status == kOverflow || status == kParameterNotFound) &&
        argumentError < count)
        throw ComError(status, QStringLiteral("Argument %2: %1")
                                   .arg(statusText(status))
                                   .arg(count - argumentError));
    throwIfFailed(status);
    return result;
}

VariantValue invoke(IDispatch* object, QStringView name, InvokeKind kind,
                    const std::vector<VariantValue>& arguments) {
    // Looks the name up on every call; code that calls a member repeatedly can keep the id from
    // dispIdOf() and use the other overload.
    return invoke(object, dispIdOf(object, name), kind, arguments);
}

}  // namespace pubs::com
