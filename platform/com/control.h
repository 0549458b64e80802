#pragma once

#include "platform/com/dispatch.h"

class QWidget;

namespace pubs::com {

// The dispatch ids of the ambient properties a host offers its controls.
namespace ambient {
constexpr DispId kFont = -703;
}

// What a host needs of a control to place it: the host's ambient properties in, the control's
// window and event interface out. Alongside, a control answers IPersistPropertyBag (its stored
// properties) and IConnectionPointContainer (IPropertyNotifySink and its event interface).
//
// The window is a Qt widget: host and control run in one process on one Qt. It stays the
// control's, which deletes it when it goes; the host only places it in its own window and
// gives it back (parentless) before releasing the control.
struct IControl : IUnknown {
    static constexpr auto kIid = interfaceId<IControl, IUnknown>("{50BEA717-1EB8-422F-AB6C-F208F6105B95}");

    // The host's ambient properties, read by their dispatch ids; null detaches the control.
    virtual Status SetClientSite(IDispatch* ambientProperties) = 0;
    virtual Status GetWindow(QWidget** window) = 0;
    // The control's event interface, a dispatch-only interface the host's sink answers.
    virtual Status GetEventInterface(Guid* iid) = 0;
};

}  // namespace pubs::com
