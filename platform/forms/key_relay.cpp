/*
 * Translates between Qt key events and the numeric key codes and shift bits that handlers work on.
 * An event filter on the target turns a press or release into a code, lets the handlers alter it,
 * and then lets the original event through, swallows it, or replaces it with a rebuilt one. The
 * rebuilt event passes the same filter again, so delivering_ marks it as already handled.
 */
#include "platform/forms/key_relay.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

namespace pubs::forms {

namespace {

// Qt's keys and their codes, for the keys that are no letter or digit.
constexpr std::pair<int, std::int16_t> kKeyCodes[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},        {Qt::Key_Backtab, 9},    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},     {Qt::Key_Shift, 16},     {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},       {Qt::Key_Pause, 19},     {Qt::Key_CapsLock, 20},  {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},     {Qt::Key_PageUp, 33},    {Qt::Key_PageDown, 34},  {Qt::Key_End, 35},
    {Qt::Key_Home, 36},      {Qt::Key_Left, 37},      {Qt::Key_Up, 38},        {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},      {Qt::Key_Print, 44},     {Qt::Key_Insert, 45},    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},      {Qt::Key_NumLock, 144},  {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},    {Qt::Key_Equal, 187},    {Qt::Key_Plus, 187},     {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},     {Qt::Key_Minus, 189},    {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},  {Qt::Key_Slash, 191},    {Qt::Key_Question, 191}, {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},      {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// The numeric pad's own codes: 96 to 105 for its digits, then * + (separator) - . /
std::int16_t keypadCode(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::int16_t>(96 + key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 110;
    case Qt::Key_Comma: return 110;
    case Qt::Key_Slash: return 111;
    // 0 sends keyCodeOf on to codeOfKey, so the pad's Enter still becomes 13.
    default: return 0;
    }
}

std::int16_t codeOfKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::int16_t>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::int16_t>('0' + key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::int16_t>(112 + key - Qt::Key_F1);
    for (const auto& [qtKey, code] : kKeyCodes)
        if (qtKey == key)
            return code;
    return 0;
}

Qt::Key keyOfCode(std::int16_t code) {
    if (code >= 'A' && code <= 'Z')
        return Qt::Key(Qt::Key_A + code - 'A');
    if (code >= '0' && code <= '9')
        return Qt::Key(Qt::Key_0 + code - '0');
    if (code >= 112 && code <= 135)
        return Qt::Key(Qt::Key_F1 + code - 112);
    // Several keys share a code and the first entry wins, so the order of the table matters: 13
    // gives Key_Return, not Key_Enter, and 186 the semicolon, not the colon.
    for (const auto& [qtKey, known] : kKeyCodes)
        if (known == code)
            return Qt::Key(qtKey);
    return Qt::Key_unknown;
}

// 5 gives Shift and Alt. The three bits hold no keypad or Meta flag, so relay calls this only when
// a handler has changed the shift state.
Qt::KeyboardModifiers modifiersOf(std::int16_t shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & 1)
        modifiers |= Qt::ShiftModifier;
    if (shift & 2)
        modifiers |= Qt::ControlModifier;
    if (shift & 4)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

}  // namespace

std::int16_t keyCodeOf(const QKeyEvent& event) {
    // Qt gives a pad digit the same key as the digit row, and only this modifier tells them apart:
    // Key_7 is 103 with it and 55 without.
    if (event.modifiers() & Qt::KeypadModifier)
        if (const std::int16_t code = keypadCode(event.key()))
            return code;
    return codeOfKey(event.key());
}

std::int16_t shiftStateOf(Qt::KeyboardModifiers modifiers) {
    return static_cast<std::int16_t>(((modifiers & Qt::ShiftModifier) ? 1 : 0) |
                                     ((modifiers & Qt::ControlModifier) ? 2 : 0) |
                                     ((modifiers & Qt::AltModifier) ? 4 : 0));
}

KeyRelay::KeyRelay(QWidget* target, Handlers handlers) : QObject(target), handlers_(std::move(handlers)) {
    target->installEventFilter(this);
}

bool KeyRelay::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    return relay(watched, static_cast<QKeyEvent&>(*event));
}

bool KeyRelay::relay(QObject* watched, QKeyEvent& event) {
    const bool down = event.type() == QEvent::KeyPress;
    // A held key can arrive as pairs of release and press; the releases in between go to the
    // widget without raising keyUp.
    if (!down && event.isAutoRepeat())
        return false;
    const std::int16_t originalCode = keyCodeOf(event);
    const std::int16_t originalShift = shiftStateOf(event.modifiers());
    std::int16_t code = originalCode;
    std::int16_t shift = originalShift;
    if (const auto& handler = down ? handlers_.keyDown : handlers_.keyUp)
        handler(code, shift);
    // A key without a code reaches the handler as 0 already, so 0 counts as a cancelled key only
    // if there was a code before.
    if (code == 0 && originalCode != 0)
        return true;
    QString text = event.text();
    // Keys without text, such as the arrows, and characters that take two UTF-16 units raise no
    // keyPress.
    if (down && text.size() == 1 && handlers_.keyPress) {
        const auto originalAscii = static_cast<std::int16_t>(text[0].unicode());
        std::int16_t ascii = originalAscii;
        handlers_.keyPress(ascii);
        if (ascii == 0)
            return true;
        // The cast through char16_t undoes the signed one above: unit 0xAC00 reaches the handler
        // as -21504 and would come back as the same character.
        if (ascii != originalAscii)
            text = QString(QChar(char16_t(ascii)));
    }
    // An untouched key goes on as the original event, which keeps what a rebuilt one would lack,
    // such as the native scan code.
    if (code == originalCode && shift == originalShift && text == event.text())
        return false;
    // Parts left alone are copied from the event rather than translated back, which would lose
    // detail: Key_Enter would return from 13 as Key_Return.
    QKeyEvent changed(event.type(), code == originalCode ? event.key() : keyOfCode(code),
                      shift == originalShift ? event.modifiers() : modifiersOf(shift), text, event.isAutoRepeat(),
                      event.count());
    deliver(watched, changed);
    return true;
}

void KeyRelay::deliver(QObject* watched, QKeyEvent& event) {
    // sendEvent returns only after the event is handled, so the flag covers the whole delivery,
    // and the rollback restores it even when an exception leaves.
    const QScopedValueRollback delivering(delivering_, true);
    QCoreApplication::sendEvent(watched, &event);
}

}  // namespace pubs::forms
