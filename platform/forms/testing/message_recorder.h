#pragma once

#include "platform/forms/message_boxes.h"

#include <QList>

namespace pubs::forms {

// Answers the suite's message boxes in a test, in place of the user, and keeps every request in
// the order the boxes came. A box with only OK is answered Ok; a Yes/No box takes the next
// queued answer, or the fixed one when none is queued; a Save/Discard/Cancel box the next
// queued answer, or Cancel, which changes nothing. Installed for its lifetime.
//
//   MessageRecorder messages(Answer::No);
//   window.cmdTransfer->click();
//   QCOMPARE(messages.requests().size(), 1);
class MessageRecorder {
public:
    explicit MessageRecorder(Answer yesNoAnswer = Answer::Yes) : yesNoAnswer_(yesNoAnswer) {
        setMessageResponder([this](const MessageRequest& request) { return answer(request); });
    }
    ~MessageRecorder() { setMessageResponder({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void queue(Answer answer) { queued_.append(answer); }
    const QList<MessageRequest>& requests() const { return requests_; }

private:
    Answer answer(const MessageRequest& request) {
        requests_.append(request);
        if (request.buttons == Buttons::Ok)
            return Answer::Ok;
        if (!queued_.isEmpty())
            return queued_.takeFirst();
        return request.buttons == Buttons::YesNo ? yesNoAnswer_ : Answer::Cancel;
    }

    Answer yesNoAnswer_;
    QList<Answer> queued_;
    QList<MessageRequest> requests_;
};

}  // namespace pubs::forms
