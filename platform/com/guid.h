#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pubs::com {

// A class, interface or type library identifier in the standard 16-byte layout, so a Guid
// passed by reference across the component boundary is the same bytes on both sides.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces, either case.
    static constexpr std::optional<Guid> parse(std::string_view text);
    static std::optional<Guid> parse(QStringView text);
    // For identifiers written in the source: a malformed one does not compile.
    static consteval Guid literal(std::string_view text);

    // Upper case with braces: "{D7AD0408-DCB0-11D1-A8E4-002078124F06}".
    QString toString() const;
    bool isNull() const { return *this == Guid{}; }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

namespace detail {

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Not constexpr on purpose: reaching it while evaluating Guid::literal stops the compile.
inline void malformedGuidLiteral() {}

}  // namespace detail

constexpr std::optional<Guid> Guid::parse(std::string_view text) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    // Positions of the hex digits in the 36-character form, two per byte.
    std::array<std::uint8_t, 16> bytes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != '-')
                return std::nullopt;
            ++at;
        }
        const int high = detail::hexDigit(text[at]);
        const int low = detail::hexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        at += 2;
    }
    Guid guid;
    guid.data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                 std::uint32_t(bytes[2]) << 8 | bytes[3];
    guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid.data4[i] = bytes[8 + i];
    return guid;
}

consteval Guid Guid::literal(std::string_view text) {
    const auto guid = parse(text);
    if (!guid)
        detail::malformedGuidLiteral();
    return *guid;
}

inline std::size_t qHash(const Guid& guid, std::size_t seed = 0) noexcept {
    return qHashMulti(seed, guid.data1, guid.data2, guid.data3,
                      QByteArrayView(reinterpret_cast<const char*>(guid.data4.data()), 8));
}

}  // namespace pubs::com

template <>
struct std::hash<pubs::com::Guid> {
    std::size_t operator()(const pubs::com::Guid& guid) const noexcept { return qHash(guid); }
};
