/*
 * Creates a control by its ProgID and joins it to a host widget. The constructor obtains the
 * interfaces it needs, offers the host's font through a client site, subscribes to property
 * notifications and events, and finally reparents the control's window. The destructor undoes
 * these links while the control is still referenced. Failed status codes from setup, loading and
 * saving are thrown as ComError.
 */
#include "platform/forms/control_site.h"

#include "platform/com/creation.h"
#include "platform/com/dual_object.h"
#include "platform/com/font_object.h"
#include "platform/forms/ole_types.h"

#include <QWidget>

namespace pubs::forms {

namespace {

using com::ComError;
using com::ComPtr;
using com::Status;

// The ambient properties a site offers its control.
struct _AmbientProperties : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_AmbientProperties, com::IDispatch>("{F71FE15D-DE7D-4AB7-A423-D8DC0F134C46}");

    virtual Status get_Font(com::IDispatch** font) = 0;
};

// Read when the control asks, so it always gets the host window's font as it is then.
class AmbientProperties final : public com::DualObject<AmbientProperties, _AmbientProperties> {
public:
    explicit AmbientProperties(QWidget* host) : host_(host) {}

    static std::span<const com::DispatchEntry> dispatchTable() {
        static constexpr com::DispatchEntry kTable[] = {
            com::DispatchEntry::propertyGet<&_AmbientProperties::get_Font>(u"Font", com::ambient::kFont),
        };
        return kTable;
    }

    // Builds a new font object for each request; detach() passes its reference on to the caller.
    // Once the host is destroyed the QPointer is null, and the application's default font is
    // described instead.
    Status get_Font(com::IDispatch** font) override {
        return guard([&] {
            if (!font)
                throw ComError(com::kPointer, com::statusText(com::kPointer));
            *font = com::makeFont(describeQFont(host_ ? host_->font() : QFont())).detach();
        });
    }

private:
    ~AmbientProperties() override = default;

    QPointer<QWidget> host_;
};

// Turns a missing interface into a ComError that names the ProgID, so the constructor never goes
// on with a null pointer.
template <class I>
ComPtr<I> require(const ComPtr<com::IDispatch>& control, QStringView progId, const char* what) {
    ComPtr<I> answer = control.as<I>();
    if (!answer)
        throw ComError(com::kNoInterface, QStringLiteral("%1 is no control: it has no %2.").arg(progId, QLatin1String(what)));
    return answer;
}

}  // namespace

// control_ is declared before placement_ and persistence_, so it exists when they query it; keep
// that order in the class. If anything here throws, the destructor's body does not run and only
// the members already built are released.
ControlSite::ControlSite(QStringView progId, QWidget* host)
    : QObject(host), control_(com::createInstance<com::IDispatch>(progId)),
      placement_(require<com::IControl>(control_, progId, "window")),
      persistence_(require<com::IPersistPropertyBag>(control_, progId, "stored properties")), host_(host) {
    com::throwIfFailed(placement_->SetClientSite(ComPtr<com::IDispatch>(com::makeObject<AmbientProperties>(host)).get()));

    // Both handlers capture this site, which is why the destructor disconnects the sink.
    // editRequest_ is looked up at each request, so a handler set after construction is still
    // used.
    notifications_ = com::makeObject<com::PropertyNotifySink>(
        [this](com::DispId id) { Q_EMIT propertyChanged(id); },
        [this](com::DispId id) { return !editRequest_ || editRequest_(id); });
    notificationAdvice_ = com::Advice(control_.get(), com::iidOf<com::IPropertyNotifySink>(), notifications_.get());

    com::Guid eventInterface;
    // The control names its own event interface, and the sink must be made for that same
    // identifier before it is advised.
    com::throwIfFailed(placement_->GetEventInterface(&eventInterface));
    events_ = com::makeObject<com::EventSink>(eventInterface);
    eventAdvice_ = com::Advice(control_.get(), eventInterface, events_.get());

    QWidget* window = nullptr;
    com::throwIfFailed(placement_->GetWindow(&window));
    if (!window)
        throw ComError(com::kNoInterface, QStringLiteral("%1 has no window to place.").arg(progId));
    window_ = window;
    window_->setParent(host);
}

// The sinks are cut off first, so that nothing the control does during the teardown calls into a
// half-destroyed site. The client site is withdrawn while placement_ still holds the control.
ControlSite::~ControlSite() {
    notifications_->disconnect();
    events_->disconnect();
    notificationAdvice_ = {};
    eventAdvice_ = {};
    placement_->SetClientSite(nullptr);
    // The window is the control's: it deletes it when the last reference goes.
    if (window_)
        window_->setParent(nullptr);
}

void ControlSite::initNew() {
    com::throwIfFailed(persistence_->InitNew());
}

void ControlSite::load(com::IPropertyBag* bag) {
    com::throwIfFailed(persistence_->Load(bag, nullptr));
}

ComPtr<com::PropertyBag> ControlSite::save(bool saveAll) {
    auto bag = com::makeObject<com::PropertyBag>();
    com::throwIfFailed(persistence_->Save(bag.get(), 0, saveAll ? 1 : 0));
    return bag;
}

void ControlSite::onEvent(com::DispId id, com::EventSink::Handler handler) {
    events_->on(id, std::move(handler));
}

}  // namespace pubs::forms
