#include "platform/sql/error.h"

#include <QStringList>

namespace pubs::sql {

Error::Error(QList<ErrorRecord> records, Origin origin)
    : records_(std::move(records)), origin_(origin) {
    if (records_.isEmpty())
        records_.append({status::kFail, QStringLiteral("Unspecified error"), {}, {}, 0});
    what_ = text().toUtf8();
}

Error Error::layer(qint32 number, const QString& description, const QString& source) {
    return Error({{number, description, source, {}, 0}}, Origin::Layer);
}

QString Error::text() const {
    QStringList lines;
    for (const auto& record : records_)
        lines.append(record.description);
    return lines.join(u'\n');
}

}  // namespace pubs::sql
