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

}  // namespace pubs::ado
