#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pubs::forms {

// SaveDiscardCancel: the question before closing over changes not yet stored; Save is the
// default button, and Escape or the frame's close button answer Cancel.
enum class Buttons { Ok, YesNo, SaveDiscardCancel };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Yes, No, Save, Discard, Cancel };

// One message box as the window asked for it; `title` is the one shown, the program's title
// when the window gave none.
struct MessageRequest {
    QString text, title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
};

// The one place the suite's windows show a message box. It is modal and returns when the user
// closes it. The text is shown as plain text, as it came: an error description holding '<' is
// no markup. An empty title means the program's title (QCoreApplication::applicationName).
//
// With a responder installed the box is not shown: the responder gets the request and its
// answer is returned. Tests answer boxes this way (see testing/message_recorder.h).
Answer showMessage(QWidget* parent, const QString& text, Buttons buttons = Buttons::Ok,
                   Icon icon = Icon::None, const QString& title = {});

// An empty function removes the responder.
void setMessageResponder(std::function<Answer(const MessageRequest&)> responder);

}  // namespace pubs::forms
