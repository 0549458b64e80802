#pragma once

#include "platform/com/connection_point.h"
#include "platform/com/control.h"
#include "platform/com/dual_object.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_notify_sink.h"

#include <optional>
#include <vector>

namespace pubs::com {

// The base of a control class with dual interface Dual: implements what a host calls besides
// Dual (IControl, IPersistPropertyBag, IConnectionPointContainer) and gives the control its
// calls out to the host. Derived provides, besides its dispatch table:
//
//     QWidget* window();                       // its window, made in its constructor
//     void initNew();                          // a new instance
//     void load(const PropertyReader& bag);    // a stored one
//     void save(PropertyWriter& bag);
//
// Each runs at the boundary: a ComError it throws becomes the call's status.
template <class Derived, class Dual>
class ControlObject : public DualObject<Derived, Dual, IControl, IPersistPropertyBag, IConnectionPointContainer> {
public:
    Status SetClientSite(IDispatch* ambientProperties) override {
        return this->guard([&] { site_ = ComPtr<IDispatch>(ambientProperties); });
    }
    Status GetWindow(QWidget** window) override {
        return this->guard([&] { outArgument(window) = derived().window(); });
    }
    Status GetEventInterface(Guid* iid) override {
        return this->guard([&] { outArgument(iid) = events_.iid(); });
    }

    Status GetClassID(Guid* clsid) override {
        return this->guard([&] { outArgument(clsid) = classId_; });
    }
    Status InitNew() override {
        return this->guard([&] { derived().initNew(); });
    }
    Status Load(IPropertyBag* bag, IUnknown*) override {
        return this->guard([&] { derived().load(PropertyReader(bag)); });
    }
    Status Save(IPropertyBag* bag, std::int32_t, std::int32_t saveAllProperties) override {
        return this->guard([&] {
            PropertyWriter writer(bag, saveAllProperties != 0);
            derived().save(writer);
        });
    }

    Status EnumConnectionPoints(IUnknown** enumerator) override {
        if (enumerator)
            *enumerator = nullptr;
        return kNotImplemented;
    }
    Status FindConnectionPoint(const Guid& iid, IConnectionPoint** point) override {
        return this->guard([&] {
            IConnectionPoint*& slot = outArgument(point);
            slot = nullptr;
            for (ConnectionPoint* candidate : {&notifications_, &events_})
                if (candidate->iid() == iid) {
                    candidate->AddRef();
                    slot = candidate;
                    return kOk;
                }
            return kNoInterface;
        });
    }

protected:
    ControlObject(const Guid& classId, const Guid& eventInterface)
        : classId_(classId), events_(*this, eventInterface) {}

    // The container's property-change notification, after the new value is in place.
    void propertyChanged(DispId id) {
        for (const auto& sink : notifications_.sinks())
            static_cast<IPropertyNotifySink*>(sink.get())->OnChanged(id);
    }
    // The container's edit request, before a property that asks for edits changes: false when
    // a sink refuses (or fails to answer).
    bool propertyMayChange(DispId id) {
        for (const auto& sink : notifications_.sinks())
            if (static_cast<IPropertyNotifySink*>(sink.get())->OnRequestEdit(id) != kOk)
                return false;
        return true;
    }
    // Raises an event on every sink, with arguments in declaration order (by reference, as
    // VariantValue::reference makes them, so the host's changes reach the caller's storage).
    void raiseEvent(DispId id, const std::vector<VariantValue>& arguments = {}) {
        for (const auto& sink : events_.sinks()) {
            try {
                invoke(static_cast<IDispatch*>(sink.get()), id, InvokeKind::Method, arguments);
            } catch (const ComError&) {
                // A handler's failure is the host's own: the event has been delivered, and the
                // control goes on with the arguments as they stand.
            }
        }
    }
    // An ambient property of the host; none without a site, or when the site does not offer it.
    std::optional<VariantValue> ambientProperty(DispId id) const {
        if (!site_)
            return std::nullopt;
        try {
            return invoke(site_.get(), id, InvokeKind::PropertyGet);
        } catch (const ComError&) {
            return std::nullopt;  // the host offers no such property: the control's own default holds
        }
    }

private:
    Derived& derived() { return static_cast<Derived&>(*this); }

    Guid classId_;
    ConnectionPoint notifications_{*this, iidOf<IPropertyNotifySink>()};
    ConnectionPoint events_;
    ComPtr<IDispatch> site_;
};

}  // namespace pubs::com
