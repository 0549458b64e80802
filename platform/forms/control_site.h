#pragma once

#include "platform/com/connection_point.h"
#include "platform/com/control.h"
#include "platform/com/event_sink.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_notify_sink.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace pubs::forms {

// A control placed on a host's window: the container's side of one control.
//
//   ControlSite usrEyeBound(u"Codepick.ctlBoundCombo", this);   // created by ProgID
//   usrEyeBound.load(storedProperties);                         // or initNew()
//   placeTwips(usrEyeBound.window(), 4320, 120, 1455, 315);
//   usrEyeBound.onEvent(eventid::kClick, [&](com::EventArguments&) { ... });
//   invoke(usrEyeBound.object(), u"objDatabase", InvokeKind::PropertyPutRef, {database});
//
// The control's window becomes a child of the host's; its ambient font is the host window's
// font; its property changes come as propertyChanged(), its edit requests go to the host's
// handler, its events to the handlers given with onEvent(). Binding one of its properties to
// a data source's field is a com::PropertyBinding on object(). The site gives the window back
// and releases the control when it goes, before the host's window does.
class ControlSite : public QObject {
    Q_OBJECT

public:
    // Creates the control; throws com::ComError when the class is not registered, does not
    // load, or is no control.
    ControlSite(QStringView progId, QWidget* host);
    ~ControlSite() override;

    QWidget* window() const { return window_; }
    com::IDispatch* object() const { return control_.get(); }

    // Starts the control as a new instance, or from the stored properties of `bag`.
    void initNew();
    void load(com::IPropertyBag* bag);
    // The control's persisted properties, those at their default left out unless `saveAll`.
    com::ComPtr<com::PropertyBag> save(bool saveAll = false);

    // Answers the control's edit requests; without one every edit is allowed.
    void setEditRequestHandler(std::function<bool(com::DispId)> handler) { editRequest_ = std::move(handler); }
    void onEvent(com::DispId id, com::EventSink::Handler handler);

Q_SIGNALS:
    void propertyChanged(com::DispId id);

private:
    com::ComPtr<com::IDispatch> control_;
    com::ComPtr<com::IControl> placement_;
    com::ComPtr<com::IPersistPropertyBag> persistence_;
    QPointer<QWidget> window_;
    QPointer<QWidget> host_;
    com::ComPtr<com::PropertyNotifySink> notifications_;
    com::Advice notificationAdvice_;
    com::ComPtr<com::EventSink> events_;
    com::Advice eventAdvice_;
    std::function<bool(com::DispId)> editRequest_;
};

}  // namespace pubs::forms
