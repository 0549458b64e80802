#include "code_combo/toolbox_picture.h"

#include <QtEndian>

#include <array>
#include <cstdint>

namespace pubs::codepick {

namespace {

// A combo box: a white field with a line of text, the drop-down button with its arrow, on the
// toolbox's grey. Each character is a colour of the standard palette below, top row first.
constexpr std::array<const char*, 15> kPicture = {
    "7777777777777777",
    "7777777777777777",
    "7777777777777777",
    "0000000000000000",
    "0FFFFFFFFFFFFFF8",
    "0FFFFFFFF7777778",
    "0FFFFFFFF7000008",
    "0F44F44FF7700078",
    "0FFFFFFFF7770778",
    "0FFFFFFFF7777778",
    "0FFFFFFF88888888",
    "0000000000000000",
    "7777777777777777",
    "7777777777777777",
    "7777777777777777",
};

// The 16 standard colours as 0xRRGGBB: black, maroon, green, olive, navy, purple, teal, silver,
// grey, red, lime, yellow, blue, fuchsia, aqua, white.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr int kWidth = 16;
constexpr int kHeight = int(kPicture.size());

void append16(QByteArray& bytes, std::uint16_t value) {
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

void append32(QByteArray& bytes, std::uint32_t value) {
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

int colourIndex(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

}  // namespace

QByteArray toolboxBitmap() {
    constexpr std::uint32_t kRowBytes = kWidth / 2;  // two pixels a byte, already a multiple of 4
    constexpr std::uint32_t kPixelOffset = 14 + 40 + 4 * kPalette.size();
    constexpr std::uint32_t kImageBytes = kRowBytes * kHeight;
    QByteArray bytes;
    bytes.reserve(int(kPixelOffset + kImageBytes));
    // File header.
    bytes.append("BM", 2);
    append32(bytes, kPixelOffset + kImageBytes);
    append32(bytes, 0);
    append32(bytes, kPixelOffset);
    // Information header: bottom-up rows, 4 bits a pixel, no compression, 16 colours.
    append32(bytes, 40);
    append32(bytes, kWidth);
    append32(bytes, kHeight);
    append16(bytes, 1);
    append16(bytes, 4);
    append32(bytes, 0);
    append32(bytes, kImageBytes);
    append32(bytes, 2835);  // 72 dots an inch
    append32(bytes, 2835);
    append32(bytes, kPalette.size());
    append32(bytes, 0);
    for (const std::uint32_t rgb : kPalette)
        append32(bytes, rgb);  // blue, green, red, 0 in little-endian order
    for (int row = kHeight - 1; row >= 0; --row)
        for (int x = 0; x < kWidth; x += 2)
            bytes.append(char(colourIndex(kPicture[row][x]) << 4 | colourIndex(kPicture[row][x + 1])));
    return bytes;
}

}  // namespace pubs::codepick
