/*
 * Shows a message box or, with a responder installed, passes the request to that instead. The
 * title is resolved before the choice, so a responder sees the one the box would show.
 */
#include "platform/forms/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace pubs::forms {

namespace {

// Built on first use, so it is ready however early a responder is installed.
std::function<Answer(const MessageRequest&)>& responder() {
    static std::function<Answer(const MessageRequest&)> installed;
    return installed;
}

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

Answer showMessage(QWidget* parent, const QString& text, Buttons buttons, Icon icon,
                   const QString& title) {
    const MessageRequest request{
        text, title.isEmpty() ? QCoreApplication::applicationName() : title, buttons, icon};
    if (responder())
        return responder()(request);

    QMessageBox box(boxIcon(icon), request.title, text,
                    buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                              : QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    // Escape on a Yes/No box gives No, because Qt takes the sole button with the No role as the
    // escape button.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Ok;
    }
}

void setMessageResponder(std::function<Answer(const MessageRequest&)> responder) {
    // Qualified because the parameter hides the function of the same name.
    pubs::forms::responder() = std::move(responder);
}

}  // namespace pubs::forms
