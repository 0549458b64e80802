/*
 * Asks the user a question and turns the button pressed into an Answer. showMessage() completes
 * the request with a title, then tries the function that responder() keeps; only when that is
 * empty does it build a QMessageBox, through boxButtons() and boxIcon(). setMessageResponder()
 * replaces that same function for later calls.
 */
#include "platform/forms/message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace pubs::forms {

namespace {

// Returns a reference, so the setter can replace the stored function; the local static is built at
// first use, whatever the order of static initialisation.
std::function<Answer(const MessageRequest&)>& responder() {
    static std::function<Answer(const MessageRequest&)> installed;
    return installed;
}

QMessageBox::StandardButtons boxButtons(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        break;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::SaveDiscardCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    }
    // Buttons::Ok breaks out of the switch to here, as would a value outside the enum.
    return QMessageBox::Ok;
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

    QMessageBox box(boxIcon(icon), request.title, text, boxButtons(buttons), parent);
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::SaveDiscardCancel)
        box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

void setMessageResponder(std::function<Answer(const MessageRequest&)> responder) {
    // The parameter hides the function of the same name, so only the qualified name reaches the
    // stored one.
    pubs::forms::responder() = std::move(responder);
}

}  // namespace pubs::forms
