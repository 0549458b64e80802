#pragma once

#include "platform/forms/list_view.h"
#include "platform/forms/testing/message_recorder.h"
#include "platform/forms/testing/user_input.h"
#include "platform/sql/testing/worker_process.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <cstdio>

// What the workers of the kill tests share: they drive a program's window as its user does and
// log each click that writes (see platform/sql/testing/worker_process.h).
namespace pubs::forms {

// Loads and shows `window` as its program does; false, with what the window said on standard
// error, when it showed a message or has no author to work on.
template <class Window>
bool startWorkerWindow(Window& window, const MessageRecorder& messages) {
    window.load();
    window.show();
    if (messages.requests().isEmpty() && window.penroll->count() > 0)
        return true;
    std::fprintf(stderr, "%s did not load: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(messages.requests().value(0).text));
    return false;
}

// Clicks `button` as step `step` of `log`: committed when the window said nothing, failed with
// what it said otherwise. False after a failure: the window keeps the edits of a failed write and
// would send them with the next one, so the worker ends there and the test sees the failure.
inline bool clickStep(QAbstractButton* button, qint64 step, const MessageRecorder& messages, testing::WorkLog& log) {
    const qsizetype shown = messages.requests().size();
    click(button);
    if (messages.requests().size() > shown) {
        log.failed(step, messages.requests().back().text);
        return false;
    }
    log.committed(step);
    return true;
}

}  // namespace pubs::forms
