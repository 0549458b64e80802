#include "platform/forms/program.h"

#include <QApplication>

namespace pubs::forms {

void prepareProgram() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void initProgram(QApplication& app, const QString& title) {
    app.setApplicationName(title);
    app.setApplicationDisplayName(title);
    app.setOrganizationName(QStringLiteral("pubs-suite"));
}

}  // namespace pubs::forms
