#include "platform/forms/ole_types.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>

#include <array>

namespace pubs::forms {

namespace {

// The standard system colour indices and the palette roles that play their part.
constexpr std::array<QPalette::ColorRole, 25> kSystemRoles = {
    QPalette::Button,           // 0 scroll bar
    QPalette::Window,           // 1 desktop
    QPalette::Highlight,        // 2 active caption
    QPalette::Mid,              // 3 inactive caption
    QPalette::Window,           // 4 menu
    QPalette::Base,             // 5 window background
    QPalette::Shadow,           // 6 window frame
    QPalette::WindowText,       // 7 menu text
    QPalette::Text,             // 8 window text
    QPalette::HighlightedText,  // 9 caption text
    QPalette::Window,           // 10 active border
    QPalette::Window,           // 11 inactive border
    QPalette::Dark,             // 12 application workspace
    QPalette::Highlight,        // 13 highlight
    QPalette::HighlightedText,  // 14 highlighted text
    QPalette::Button,           // 15 button face
    QPalette::Dark,             // 16 button shadow
    QPalette::PlaceholderText,  // 17 grey text
    QPalette::ButtonText,       // 18 button text
    QPalette::WindowText,       // 19 inactive caption text
    QPalette::Light,            // 20 button highlight
    QPalette::Shadow,           // 21 dark shadow
    QPalette::Midlight,         // 22 light
    QPalette::ToolTipText,      // 23 tooltip text
    QPalette::ToolTipBase,      // 24 tooltip background
};

// A face the machine lacks ("MS Sans Serif" on a Linux desktop) is shown in the desktop's own
// font of its kind, told by its name: fixed-pitch faces in the desktop's fixed font, serif faces
// in the serif font the font configuration gives, all others in the desktop's general (sans)
// font, so a stored form looks like the rest of the desktop.
void fallBackToTheDesktop(QFont& font, const QString& face) {
    const auto named = [&face](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (face.contains(QLatin1String(word), Qt::CaseInsensitive))
                return true;
        return false;
    };
    if (named({"Courier", "Mono", "Fixed", "Console", "Terminal", "Typewriter"})) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    } else if (!named({"Sans"}) && named({"Serif", "Times", "Roman", "Georgia", "Garamond", "Book"})) {
        font.setStyleHint(QFont::Serif);
        font.setFamilies({QStringLiteral("serif")});
    } else {
        font.setStyleHint(QFont::SansSerif);
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
}

}  // namespace

QColor toQColor(OleColor color) {
    const auto bits = static_cast<std::uint32_t>(color);
    if (bits & 0x80000000u) {
        const std::uint32_t index = bits & 0x00FFFFFFu;
        return index < kSystemRoles.size() ? QApplication::palette().color(kSystemRoles[index]) : QColor();
    }
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

QFont toQFont(const com::FontDescription& font) {
    QFont result(font.name);
    if (!font.name.isEmpty() && !QFontDatabase::hasFamily(font.name))
        fallBackToTheDesktop(result, font.name);
    if (font.size > 0)
        result.setPointSizeF(font.size);
    result.setWeight(QFont::Weight(qBound(1, int(font.weight), 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikethrough);
    return result;
}

com::FontDescription describeQFont(const QFont& font) {
    com::FontDescription description;
    description.name = font.family();
    // A font sized in pixels has no point size of its own: the one it shows at.
    description.size = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    description.weight = static_cast<std::int16_t>(font.weight());
    description.italic = font.italic();
    description.underline = font.underline();
    description.strikethrough = font.strikeOut();
    return description;
}

}  // namespace pubs::forms
