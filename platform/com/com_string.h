#pragma once

#include <QString>

#include <cstdint>
#include <utility>

namespace pubs::com {

// A COM string: UTF-16 text allocated by the runtime, with its length in bytes stored just
// before the first character and a terminating zero after the last. The pointer is to the
// first character. A null ComString is an empty text. Whoever receives one as an out-argument
// or result owns it and frees it with freeComString.
using ComString = char16_t*;

// Null when memory runs out. With null text, the characters are zero.
ComString allocComString(const char16_t* text, std::uint32_t length) noexcept;
ComString allocComString(QStringView text) noexcept;
void freeComString(ComString text) noexcept;
std::uint32_t comStringLength(const char16_t* text) noexcept;

// Null reads as an empty text, never as a null QString: a caller that passes no string
// passed "", and a database layer must not turn that into NULL.
QString toQString(const char16_t* text);

// The text of a by-reference string argument (ComString*); a null pointer is refused with
// a ComError(kPointer).
QString argumentText(const ComString* argument);

// Owns one ComString.
class UniqueComString {
public:
    UniqueComString() noexcept = default;
    explicit UniqueComString(QStringView text);  // throws std::bad_alloc
    UniqueComString(UniqueComString&& other) noexcept : text_(other.release()) {}
    UniqueComString& operator=(UniqueComString&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~UniqueComString() { freeComString(text_); }

    static UniqueComString adopt(ComString text) noexcept {
        UniqueComString result;
        result.text_ = text;
        return result;
    }

    ComString get() const noexcept { return text_; }
    // For an [in, out] argument: the callee may free the string and store another.
    ComString* address() noexcept { return &text_; }
    // For an [out] argument: frees what is held first.
    ComString* put() noexcept {
        freeComString(std::exchange(text_, nullptr));
        return &text_;
    }
    [[nodiscard]] ComString release() noexcept { return std::exchange(text_, nullptr); }
    std::uint32_t length() const noexcept { return comStringLength(text_); }
    QString toQString() const { return com::toQString(text_); }

private:
    ComString text_ = nullptr;
};

}  // namespace pubs::com
