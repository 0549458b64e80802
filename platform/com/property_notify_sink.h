#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

#include <functional>

namespace pubs::com {

// How a control tells its container about its properties: OnChanged after a property took a
// new value; OnRequestEdit before a property that asks for edits changes, which the container
// allows with kOk and refuses with kFalse.
struct IPropertyNotifySink : IUnknown {
    static constexpr auto kIid =
        interfaceId<IPropertyNotifySink, IUnknown>("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");

    virtual Status OnChanged(DispId id) = 0;
    virtual Status OnRequestEdit(DispId id) = 0;
};

// The host's sink: calls its owner's functions. The owner calls disconnect() before it goes,
// since the control may still hold the sink for a moment.
class PropertyNotifySink final : public Object<IPropertyNotifySink> {
public:
    using Changed = std::function<void(DispId)>;
    using RequestEdit = std::function<bool(DispId)>;  // true allows the change

    PropertyNotifySink(Changed changed, RequestEdit requestEdit)
        : changed_(std::move(changed)), requestEdit_(std::move(requestEdit)) {}

    Status OnChanged(DispId id) override {
        return guard([&] {
            if (changed_)
                changed_(id);
        });
    }
    Status OnRequestEdit(DispId id) override {
        return guard([&] { return !requestEdit_ || requestEdit_(id) ? kOk : kFalse; });
    }

    void disconnect() {
        changed_ = nullptr;
        requestEdit_ = nullptr;
    }

private:
    ~PropertyNotifySink() override = default;

    Changed changed_;
    RequestEdit requestEdit_;
};

}  // namespace pubs::com
