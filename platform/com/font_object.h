#pragma once

#include "platform/com/dispatch.h"

#include <QString>

namespace pubs::com {

// A font as automation objects describe it: a face name, a size in points and a weight from
// 100 to 900 (400 normal, 700 bold), with the character set the stored forms record.
struct FontDescription {
    QString name;
    double size = 0;
    std::int16_t weight = 400;
    std::int16_t charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    bool bold() const { return weight > 550; }
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

namespace fontdispid {
constexpr DispId kName = 0;
constexpr DispId kSize = 2;
constexpr DispId kBold = 3;
constexpr DispId kItalic = 4;
constexpr DispId kUnderline = 5;
constexpr DispId kStrikethrough = 6;
constexpr DispId kWeight = 7;
constexpr DispId kCharset = 8;
}  // namespace fontdispid

// The font object of controls and their hosts. Setting Bold sets the weight to 700 or 400.
struct _Font : IDispatch {
    static constexpr auto kIid = interfaceId<_Font, IDispatch>("{FD908AD9-AA10-482E-8AF4-997D4001E3D1}");

    virtual Status get_Name(ComString* name) = 0;
    virtual Status put_Name(ComString name) = 0;
    virtual Status get_Size(double* points) = 0;
    virtual Status put_Size(double points) = 0;
    virtual Status get_Bold(VariantBool* bold) = 0;
    virtual Status put_Bold(VariantBool bold) = 0;
    virtual Status get_Italic(VariantBool* italic) = 0;
    virtual Status put_Italic(VariantBool italic) = 0;
    virtual Status get_Underline(VariantBool* underline) = 0;
    virtual Status put_Underline(VariantBool underline) = 0;
    virtual Status get_Strikethrough(VariantBool* strikethrough) = 0;
    virtual Status put_Strikethrough(VariantBool strikethrough) = 0;
    virtual Status get_Weight(std::int16_t* weight) = 0;
    virtual Status put_Weight(std::int16_t weight) = 0;
    virtual Status get_Charset(std::int16_t* charset) = 0;
    virtual Status put_Charset(std::int16_t charset) = 0;
};

// A new font object; the caller holds its one reference.
ComPtr<IDispatch> makeFont(const FontDescription& font);
// What a font object holds, read by the standard font dispatch ids, so any font object will
// do. Throws ComError for an object that is no font.
FontDescription describeFont(IDispatch* font);

}  // namespace pubs::com
