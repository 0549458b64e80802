#include "contracts/ado/variant_text.h"

namespace pubs::ado {

QString textOf(const QVariant& value) {
    if (!value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());  // the common case, without a conversion
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

QString textOf(QVariant&& value) {
    // A QString always lives inline in a QVariant, never in storage shared with a copy, so the
    // text can be moved out without data()'s detach.
    if (value.metaType().id() == QMetaType::QString)
        return std::move(*const_cast<QString*>(static_cast<const QString*>(value.constData())));
    return textOf(std::as_const(value));
}

}  // namespace pubs::ado
