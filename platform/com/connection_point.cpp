/*
 * Implements both ends of COM event connections. ConnectionPoint keeps a list of sinks under
 * numeric cookies: Advise adds one, Unadvise takes it out, and sinks() hands the list to code that
 * calls out. Its reference counting goes to the container, so the point has no lifetime of its
 * own. Advice drives that protocol from the host: it finds the container, then the point, advises
 * the sink, and keeps point and cookie together until its destructor undoes the connection.
 */
#include "platform/com/connection_point.h"

#include "platform/com/com_error.h"

#include <algorithm>
#include <utility>

namespace pubs::com {

Status ConnectionPoint::QueryInterface(const Guid& iid, void** object) {
    if (!object)
        return kPointer;
    *object = nullptr;
    if (iid != iidOf<IConnectionPoint>() && iid != iidOf<IUnknown>())
        return kNoInterface;
    *object = static_cast<IConnectionPoint*>(this);
    // Forwards to the container, so a reference to the point keeps the whole object alive.
    AddRef();
    return kOk;
}

Status ConnectionPoint::GetConnectionInterface(Guid* iid) {
    if (!iid)
        return kPointer;
    *iid = iid_;
    return kOk;
}

Status ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return kPointer;
    container_.AddRef();
    *container = &container_;
    return kOk;
}

// Cookies count up from 1 in the order sinks are accepted, and a refused sink uses none up. Zero
// is what the caller reads after a refusal.
Status ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!sink || !cookie)
        return kPointer;
    *cookie = 0;
    void* answered = nullptr;
    // What gets stored is the pointer the sink answers for iid_, not the one passed in; callers of
    // sinks() depend on this when they cast.
    if (failed(sink->QueryInterface(iid_, &answered)) || !answered)
        return kNoInterface;
    try {
        connections_.push_back({nextCookie_, ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(answered))});
    } catch (...) {
        static_cast<IUnknown*>(answered)->Release();
        return kOutOfMemory;
    }
    *cookie = nextCookie_++;
    return kOk;
}

Status ConnectionPoint::Unadvise(std::uint32_t cookie) {
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [&](const Connection& c) { return c.cookie == cookie; });
    // A cookie that was already unadvised ends up here too.
    if (found == connections_.end())
        return kInvalidArgument;
    // Released after it is out of the list: the sink's last Release may call back.
    const ComPtr<IUnknown> sink = std::move(found->sink);
    connections_.erase(found);
    return kOk;
}

Status ConnectionPoint::EnumConnections(IUnknown** enumerator) {
    if (enumerator)
        *enumerator = nullptr;
    return kNotImplemented;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const {
    std::vector<ComPtr<IUnknown>> sinks;
    sinks.reserve(connections_.size());
    for (const Connection& connection : connections_)
        sinks.push_back(connection.sink);
    return sinks;
}

Advice::Advice(IUnknown* object, const Guid& iid, IUnknown* sink) {
    if (!object)
        throw ComError(kPointer, QStringLiteral("No object to connect to."));
    ComPtr<IConnectionPointContainer> container;
    // The status is not looked at; a container still null is what counts as failure.
    object->QueryInterface(iidOf<IConnectionPointContainer>(), container.putVoid());
    if (!container)
        throw ComError(kNoInterface, QStringLiteral("The object raises no events and sends no notifications."));
    if (failed(container->FindConnectionPoint(iid, point_.put())) || !point_)
        throw ComError(kNoInterface,
                       QStringLiteral("The object does not call out on interface %1.").arg(iid.toString()));
    const Status status = point_->Advise(sink, &cookie_);
    if (failed(status)) {
        point_.reset();
        throw ComError(status, QStringLiteral("The object refused the sink for interface %1: %2")
                                   .arg(iid.toString(), statusText(status)));
    }
}

// The destructor unadvises whenever point_ is set, so the move must leave the source's pointer
// null or the connection would be undone twice.
Advice::Advice(Advice&& other) noexcept
    : point_(std::move(other.point_)), cookie_(std::exchange(other.cookie_, 0)) {}

Advice& Advice::operator=(Advice&& other) noexcept {
    // Without this test, a self-move would unadvise the connection it is meant to keep.
    if (this != &other) {
        if (point_)
            point_->Unadvise(cookie_);
        point_ = std::move(other.point_);
        cookie_ = std::exchange(other.cookie_, 0);
    }
    return *this;
}

Advice::~Advice() {
    if (point_)
        point_->Unadvise(cookie_);
}

}  // namespace pubs::com
