#include "platform/sql/dialect.h"

namespace pubs::sql {

QString Dialect::quoteIdentifier(const QString& name) const {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString Dialect::procedureCall(const QString& name, int parameters, bool hasReturnValue) const {
    QStringList markers;
    for (int i = hasReturnValue ? 1 : 0; i < parameters; ++i)
        markers.append(QStringLiteral("?"));
    const QString call = name + u'(' + markers.join(QStringLiteral(", ")) + u')';
    return hasReturnValue ? QStringLiteral("{? = call %1}").arg(call)
                          : QStringLiteral("{call %1}").arg(call);
}

}  // namespace pubs::sql
