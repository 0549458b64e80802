#pragma once

#include "platform/com/font_object.h"

#include <QColor>
#include <QFont>

#include <cstdint>

namespace pubs::forms {

// A colour as controls exchange it: 0x00BBGGRR, or, with the high bit set, the system colour
// whose index is in the low byte (0x80000005 the window background, 0x80000008 the window
// text), read from the application's palette. Carried in 32-bit signed integers, as
// automation passes it.
using OleColor = std::int32_t;
constexpr OleColor systemColor(int index) { return static_cast<OleColor>(0x80000000u | unsigned(index)); }
constexpr OleColor kWindowBackground = systemColor(5);
constexpr OleColor kWindowText = systemColor(8);

// An unknown system colour gives the invalid QColor.
QColor toQColor(OleColor color);

// Charsets are not Qt's concern (it picks glyphs by text): they are kept in the description
// only. A face the machine lacks falls back to the desktop's font of its kind: fixed-pitch,
// serif, or else the general (sans) font.
QFont toQFont(const com::FontDescription& font);
com::FontDescription describeQFont(const QFont& font);

}  // namespace pubs::forms
