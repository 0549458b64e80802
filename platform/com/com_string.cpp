/*
 * Allocates, measures, converts and frees length-prefixed UTF-16 strings. Each string is one
 * malloc block: a four-byte count, the characters, then a terminating zero. Callers hold a pointer
 * to the first character, and the other functions step back from it to reach the count, so they
 * must only be given null or a pointer laid out this way.
 */
#include "platform/com/com_string.h"

#include "platform/com/com_error.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace pubs::com {

namespace {

// The length prefix in bytes, as the original layout has it.
using Prefix = std::uint32_t;

Prefix* prefixOf(const char16_t* text) {
    return reinterpret_cast<Prefix*>(const_cast<char16_t*>(text)) - 1;
}

}  // namespace

ComString allocComString(const char16_t* text, std::uint32_t length) noexcept {
    constexpr auto kMaxLength =
        (std::numeric_limits<Prefix>::max() - sizeof(Prefix)) / sizeof(char16_t) - 1;
    // Keeps prefix, text and terminator within 32 bits together: 2147483644 characters make a
    // block of 4294967294 bytes.
    if (length > kMaxLength)
        return nullptr;
    const std::size_t bytes = std::size_t(length) * sizeof(char16_t);
    auto* block = static_cast<Prefix*>(std::malloc(sizeof(Prefix) + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    *block = static_cast<Prefix>(bytes);
    auto* characters = reinterpret_cast<char16_t*>(block + 1);
    if (text)
        std::memcpy(characters, text, bytes);
    else
        std::memset(characters, 0, bytes);
    characters[length] = u'\0';
    return characters;
}

ComString allocComString(QStringView text) noexcept {
    return allocComString(text.utf16(), static_cast<std::uint32_t>(text.size()));
}

void freeComString(ComString text) noexcept {
    if (text)
        std::free(prefixOf(text));
}

std::uint32_t comStringLength(const char16_t* text) noexcept {
    // The prefix counts bytes without the terminator, so "abc" stores 6 and gives 3; embedded
    // zeros count as characters.
    return text ? *prefixOf(text) / sizeof(char16_t) : 0;
}

QString toQString(const char16_t* text) {
    if (!text)
        return QString(QLatin1String(""));
    return QStringView(text, comStringLength(text)).toString();
}

QString argumentText(const ComString* argument) {
    if (!argument)
        throw ComError(kPointer, QStringLiteral("A required string argument is missing."));
    return toQString(*argument);
}

UniqueComString::UniqueComString(QStringView text) : text_(allocComString(text)) {
    if (!text_)
        throw std::bad_alloc();
}

}  // namespace pubs::com
