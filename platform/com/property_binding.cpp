#include "platform/com/property_binding.h"

#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"

#include <QScopedValueRollback>

namespace pubs::com {

PropertyBinding::PropertyBinding(ComPtr<IDispatch> control, QStringView property, QObject* parent)
    : QObject(parent), control_(std::move(control)), id_(dispIdOf(control_.get(), property)),
      sink_(makeObject<PropertyNotifySink>([this](DispId id) { onChanged(id); },
                                           [this](DispId id) { return onRequestEdit(id); })),
      advice_(control_.get(), iidOf<IPropertyNotifySink>(), sink_.get()) {}

PropertyBinding::~PropertyBinding() {
    sink_->disconnect();
}

QVariant PropertyBinding::value() const {
    return invoke(control_.get(), id_, InvokeKind::PropertyGet).toQVariant();
}

void PropertyBinding::setValue(const QVariant& value) {
    const QScopedValueRollback writing(writing_, true);
    invoke(control_.get(), id_, InvokeKind::PropertyPut,
           {value.isValid() ? VariantValue(value) : VariantValue(QString())});
    changed_ = false;
}

// The user's change while the source cannot be edited is not marked: it could never be written,
// and a write tried at the next move would only fail and keep the source where it stands.
void PropertyBinding::onChanged(DispId id) {
    if (id != id_ || writing_ || !editable_)
        return;
    changed_ = true;
    Q_EMIT changed();
}

bool PropertyBinding::onRequestEdit(DispId id) const {
    return id != id_ || writing_ || editable_;
}

}  // namespace pubs::com
