#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QWidget;

namespace pubs::forms {

// Keys as control events carry them: a key code (the letter keys their capital letter, the
// digit keys their digit, F1 112, the arrows 37 to 40, Enter 13...) and a shift state (1
// Shift, 2 Ctrl, 4 Alt, or-ed); 0 is no key.
std::int16_t keyCodeOf(const QKeyEvent& event);
std::int16_t shiftStateOf(Qt::KeyboardModifiers modifiers);

// Passes a widget's keys through a control's key events first, with their arguments by
// reference, so what a handler leaves in them is the key the widget receives:
//
//   a key goes down    keyDown(keyCode, shift), then, for a key with a character,
//                      keyPress(keyAscii) with the character's code
//   it comes up        keyUp(keyCode, shift)
//
// A handler that sets keyCode or keyAscii to 0 keeps the key out of the widget (and a key kept
// out at keyDown raises no keyPress); one that changes them sends the widget the key they now
// name. Repeated keys raise keyDown and keyPress each time, keyUp once.
class KeyRelay : public QObject {
public:
    struct Handlers {
        std::function<void(std::int16_t& keyCode, std::int16_t& shift)> keyDown;
        std::function<void(std::int16_t& keyAscii)> keyPress;
        std::function<void(std::int16_t& keyCode, std::int16_t& shift)> keyUp;
    };

    // Watches `target`, which owns the relay.
    KeyRelay(QWidget* target, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool relay(QObject* watched, QKeyEvent& event);
    void deliver(QObject* watched, QKeyEvent& event);

    Handlers handlers_;
    bool delivering_ = false;  // a changed key is being sent on: it passes unseen
};

}  // namespace pubs::forms
