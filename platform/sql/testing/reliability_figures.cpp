#include "platform/sql/testing/reliability_figures.h"

#include <QFile>
#include <QStringList>

namespace pubs::testing {

void recordFigure(const QString& area, const QString& what, qint64 tried, qint64 sound, const QString& detail) {
    const QString path = qEnvironmentVariable("PUBS_RELIABILITY_FIGURES");
    if (path.isEmpty())
        return;
    QFile file(path);
    // One write of one line in append mode: tests that run at the same time do not mix lines.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qWarning("Cannot write the reliability figures to %s", qPrintable(path));
        return;
    }
    QStringList fields{area, what, QString::number(tried), QString::number(sound), detail};
    for (QString& field : fields)
        field.replace(u'\t', u' ').replace(u'\n', u' ');
    file.write((fields.join(u'\t') + u'\n').toUtf8());
}

}  // namespace pubs::testing
