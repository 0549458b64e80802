/*
 * Converts a Guid from and to Qt strings, leaving the parsing to the constexpr parser in the
 * header so that both kinds of text obey the same rules.
 */
#include "platform/com/guid.h"

namespace pubs::com {

std::optional<Guid> Guid::parse(QStringView text) {
    // Anything outside Latin-1 cannot be a digit; toLatin1 turns it into '?', which parse refuses.
    const QByteArray latin1 = text.toLatin1();
    return parse(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
}

QString Guid::toString() const {
    // Each number is zero-padded to its full width, so a data2 of 0x1A prints as 001A; unpadded
    // text would have the wrong length for parse.
    return QStringLiteral("{%1-%2-%3-%4%5-%6%7%8%9%10%11}")
        .arg(data1, 8, 16, QLatin1Char('0'))
        .arg(data2, 4, 16, QLatin1Char('0'))
        .arg(data3, 4, 16, QLatin1Char('0'))
        .arg(data4[0], 2, 16, QLatin1Char('0'))
        .arg(data4[1], 2, 16, QLatin1Char('0'))
        .arg(data4[2], 2, 16, QLatin1Char('0'))
        .arg(data4[3], 2, 16, QLatin1Char('0'))
        .arg(data4[4], 2, 16, QLatin1Char('0'))
        .arg(data4[5], 2, 16, QLatin1Char('0'))
        .arg(data4[6], 2, 16, QLatin1Char('0'))
        .arg(data4[7], 2, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace pubs::com
