#pragma once

#include "platform/com/connection_point.h"
#include "platform/com/property_notify_sink.h"
#include "platform/com/variant.h"

#include <QObject>
#include <QVariant>

namespace pubs::com {

// One property of a placed control bound to a field of a data source, as a data control
// binds its bound controls: on each move the source writes the field into the property with
// setValue(); when the control itself changes the property (the user typed or chose), it
// notifies the change, the binding is marked changed and says so; when the source leaves the
// record it reads the property back with value() and writes it to the field.
//
//   PropertyBinding text(combo, u"Text");
//   text.setValue(record.value("EyeColor"));         // moving to a record: not a change
//   ...                                              // the user picks "Hazel"
//   if (text.isChanged()) record.setValue("EyeColor", text.value());
//
// The binding answers the control's edit requests for the property: refused while the
// source cannot be edited (setEditable(false)), so the control leaves its value alone; what the
// user types meanwhile is not marked changed.
class PropertyBinding : public QObject {
    Q_OBJECT

public:
    // Throws ComError for a property the control lacks, or a control that sends no
    // notifications.
    PropertyBinding(ComPtr<IDispatch> control, QStringView property, QObject* parent = nullptr);
    ~PropertyBinding() override;

    DispId dispId() const { return id_; }
    // The property's value now; an empty text reads as an empty text, never as NULL.
    QVariant value() const;
    // Writes the field's value into the property; NULL becomes an empty text. Clears the
    // changed mark: the property holds the field's value.
    void setValue(const QVariant& value);

    bool isChanged() const { return changed_; }
    void clearChanged() { changed_ = false; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }

Q_SIGNALS:
    // The control changed the property on its own.
    void changed();

private:
    void onChanged(DispId id);
    bool onRequestEdit(DispId id) const;

    ComPtr<IDispatch> control_;
    DispId id_;
    ComPtr<PropertyNotifySink> sink_;
    Advice advice_;
    bool changed_ = false;
    bool editable_ = true;
    bool writing_ = false;  // the source's own write is under way: its notifications are no edit
};

}  // namespace pubs::com
