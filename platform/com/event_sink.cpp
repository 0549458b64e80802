/*
 * Receives events through IDispatch::Invoke and runs the handler stored under the event's dispatch
 * id. The handler reads its arguments through EventArguments, which counts them in natural order
 * and can give access to the caller's own storage.
 */
#include "platform/com/event_sink.h"

namespace pubs::com {

std::int16_t& EventArguments::int16(std::uint32_t position) const {
    if (position >= params_.argumentCount)
        throw ComError(kBadParameterCount, QStringLiteral("The event has no argument %1.").arg(position + 1));
    // Arguments are stored last first: with three of them, position 0 reads arguments[2]. The
    // check above keeps this unsigned subtraction from wrapping.
    const Variant& argument = params_.arguments[params_.argumentCount - 1 - position];
    // The type must match exactly, with no conversion, since a handler's write through the
    // returned reference has to reach the caller's variable.
    if (argument.type != byReference(VariantType::Int16) || !argument.int16Ref)
        throw ComError(kTypeMismatch,
                       QStringLiteral("Argument %1 of the event is no 16-bit integer passed by reference.").arg(position + 1));
    return *argument.int16Ref;
}

Status EventSink::QueryInterface(const Guid& iid, void** object) {
    if (object && iid == eventInterface_) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return kOk;
    }
    return Object::QueryInterface(iid, object);
}

Status EventSink::GetTypeInfoCount(std::uint32_t* count) {
    if (!count)
        return kPointer;
    *count = 0;
    return kOk;
}

Status EventSink::GetTypeInfo(std::uint32_t, std::uint32_t, void** typeInfo) {
    if (typeInfo)
        *typeInfo = nullptr;
    return kNotImplemented;
}

// The control calls its events by id; names are not needed.
Status EventSink::GetIDsOfNames(const Guid&, const char16_t* const*, std::uint32_t count, std::uint32_t,
                                DispId* ids) {
    for (std::uint32_t i = 0; ids && i < count; ++i)
        ids[i] = kDispIdUnknown;
    return kUnknownName;
}

Status EventSink::Invoke(DispId id, const Guid&, std::uint32_t, std::uint16_t, DispatchParams* params,
                         Variant* result, ExceptionInfo*, std::uint32_t*) {
    // Set before the handler lookup, so the caller gets an empty result even when no handler
    // exists.
    if (result)
        variantInit(result);
    return guard([&] {
        const auto handler = handlers_.constFind(id);
        if (handler == handlers_.constEnd())
            return;
        // Null params count as no arguments, so int16 throws kBadParameterCount instead of reading
        // through null.
        static const DispatchParams kNoArguments;
        EventArguments arguments(params ? *params : kNoArguments);
        // A copy: the handler may replace its own entry.
        const Handler run = *handler;
        run(arguments);
    });
}

}  // namespace pubs::com
