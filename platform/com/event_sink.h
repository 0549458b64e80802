#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <QHash>

#include <functional>

namespace pubs::com {

// The arguments of one event as the control passed them. Events pass their arguments by
// reference, so a handler that changes one changes what the control goes on with.
class EventArguments {
public:
    explicit EventArguments(const DispatchParams& params) : params_(params) {}

    std::uint32_t count() const { return params_.argumentCount; }
    // The 16-bit integer at `position` (from 0, in the event's declaration order), as the
    // control's own storage; throws ComError(kTypeMismatch) for an argument of another kind.
    std::int16_t& int16(std::uint32_t position) const;

private:
    const DispatchParams& params_;
};

// A host's sink for a control's event interface, a dispatch-only interface: the control calls
// Invoke with an event's dispatch id, and the handler given for that id runs. Events without
// a handler are ignored. A handler that throws ComError ends that call with its status; the
// control goes on.
class EventSink final : public Object<IDispatch> {
public:
    using Handler = std::function<void(EventArguments&)>;

    explicit EventSink(const Guid& eventInterface) : eventInterface_(eventInterface) {}

    void on(DispId id, Handler handler) { handlers_.insert(id, std::move(handler)); }
    // Drops every handler, for an owner that goes while the control may still hold the sink.
    void disconnect() { handlers_.clear(); }

    // Answers the event interface too: that is what a control asks its sinks for.
    Status QueryInterface(const Guid& iid, void** object) override;
    Status GetTypeInfoCount(std::uint32_t* count) override;
    Status GetTypeInfo(std::uint32_t index, std::uint32_t locale, void** typeInfo) override;
    Status GetIDsOfNames(const Guid& iid, const char16_t* const* names, std::uint32_t count,
                         std::uint32_t locale, DispId* ids) override;
    Status Invoke(DispId id, const Guid& iid, std::uint32_t locale, std::uint16_t flags, DispatchParams* params,
                  Variant* result, ExceptionInfo* exception, std::uint32_t* argumentError) override;

private:
    ~EventSink() override = default;

    Guid eventInterface_;
    QHash<DispId, Handler> handlers_;
};

}  // namespace pubs::com
