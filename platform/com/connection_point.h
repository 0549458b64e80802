#pragma once

#include "platform/com/com_ptr.h"

#include <cstdint>
#include <vector>

namespace pubs::com {

struct IConnectionPointContainer;

// One outgoing interface of an object (its events, its property notifications): the sinks a
// host advises receive the object's calls until they are unadvised.
struct IConnectionPoint : IUnknown {
    static constexpr auto kIid =
        interfaceId<IConnectionPoint, IUnknown>("{B196B286-BAB4-101A-B69C-00AA00341D07}");

    virtual Status GetConnectionInterface(Guid* iid) = 0;
    virtual Status GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The sink must answer the outgoing interface; the cookie undoes the advice.
    virtual Status Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual Status Unadvise(std::uint32_t cookie) = 0;
    // Enumerating is not offered (kNotImplemented).
    virtual Status EnumConnections(IUnknown** enumerator) = 0;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr auto kIid =
        interfaceId<IConnectionPointContainer, IUnknown>("{B196B284-BAB4-101A-B69C-00AA00341D07}");

    // Enumerating is not offered (kNotImplemented).
    virtual Status EnumConnectionPoints(IUnknown** enumerator) = 0;
    // kNoInterface (with a null point) for an interface the object does not call out on.
    virtual Status FindConnectionPoint(const Guid& iid, IConnectionPoint** point) = 0;
};

// The object's side of one outgoing interface. It lives inside its container object and
// shares that object's reference count, so a host holding the point holds the object.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, const Guid& iid) noexcept
        : container_(container), iid_(iid) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() = default;

    Status QueryInterface(const Guid& iid, void** object) override;
    std::uint32_t AddRef() override { return container_.AddRef(); }
    std::uint32_t Release() override { return container_.Release(); }
    Status GetConnectionInterface(Guid* iid) override;
    Status GetConnectionPointContainer(IConnectionPointContainer** container) override;
    Status Advise(IUnknown* sink, std::uint32_t* cookie) override;
    Status Unadvise(std::uint32_t cookie) override;
    Status EnumConnections(IUnknown** enumerator) override;

    const Guid& iid() const { return iid_; }
    // The advised sinks, each as the outgoing interface (cast it to that interface), in the
    // order they were advised. A copy: a sink may unadvise, or advise another, while called.
    std::vector<ComPtr<IUnknown>> sinks() const;

private:
    struct Connection {
        std::uint32_t cookie;
        ComPtr<IUnknown> sink;
    };

    IConnectionPointContainer& container_;
    Guid iid_;
    std::vector<Connection> connections_;
    std::uint32_t nextCookie_ = 1;
};

// The host's side: one sink advised on one outgoing interface of an object, unadvised when
// this goes.
class Advice {
public:
    Advice() = default;
    // Throws ComError when the object has no such outgoing interface or refuses the sink.
    Advice(IUnknown* object, const Guid& iid, IUnknown* sink);
    Advice(Advice&& other) noexcept;
    Advice& operator=(Advice&& other) noexcept;
    ~Advice();

private:
    ComPtr<IConnectionPoint> point_;
    std::uint32_t cookie_ = 0;
};

}  // namespace pubs::com
