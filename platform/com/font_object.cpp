/*
 * Holds a font as an automation object and reads one back into a FontDescription. The object keeps
 * its whole state in one FontDescription, and its accessors are reached either straight through
 * _Font or by name and dispatch id through the table. Their bodies run inside guard, so a call
 * from another thread is refused before the state changes and a thrown ComError comes back as a
 * status. makeFont copies a description into a new object; describeFont goes the other way through
 * IDispatch alone, so it does not depend on the class defined here.
 */
#include "platform/com/font_object.h"

#include "platform/com/dual_object.h"

namespace pubs::com {

namespace {

class FontObject final : public DualObject<FontObject, _Font> {
public:
    explicit FontObject(FontDescription font) : font_(std::move(font)) {}

    // Get and put of a property share one name and id, so the kind of call decides between the two
    // entries.
    static std::span<const DispatchEntry> dispatchTable() {
        // Static because the span returned only points at the entries; a table local to the call
        // would be gone by the time it is used.
        static constexpr DispatchEntry kTable[] = {
            DispatchEntry::propertyGet<&_Font::get_Name>(u"Name", fontdispid::kName),
            DispatchEntry::propertyPut<&_Font::put_Name>(u"Name", fontdispid::kName),
            DispatchEntry::propertyGet<&_Font::get_Size>(u"Size", fontdispid::kSize),
            DispatchEntry::propertyPut<&_Font::put_Size>(u"Size", fontdispid::kSize),
            DispatchEntry::propertyGet<&_Font::get_Bold>(u"Bold", fontdispid::kBold),
            DispatchEntry::propertyPut<&_Font::put_Bold>(u"Bold", fontdispid::kBold),
            DispatchEntry::propertyGet<&_Font::get_Italic>(u"Italic", fontdispid::kItalic),
            DispatchEntry::propertyPut<&_Font::put_Italic>(u"Italic", fontdispid::kItalic),
            DispatchEntry::propertyGet<&_Font::get_Underline>(u"Underline", fontdispid::kUnderline),
            DispatchEntry::propertyPut<&_Font::put_Underline>(u"Underline", fontdispid::kUnderline),
            DispatchEntry::propertyGet<&_Font::get_Strikethrough>(u"Strikethrough", fontdispid::kStrikethrough),
            DispatchEntry::propertyPut<&_Font::put_Strikethrough>(u"Strikethrough", fontdispid::kStrikethrough),
            DispatchEntry::propertyGet<&_Font::get_Weight>(u"Weight", fontdispid::kWeight),
            DispatchEntry::propertyPut<&_Font::put_Weight>(u"Weight", fontdispid::kWeight),
            DispatchEntry::propertyGet<&_Font::get_Charset>(u"Charset", fontdispid::kCharset),
            DispatchEntry::propertyPut<&_Font::put_Charset>(u"Charset", fontdispid::kCharset),
        };
        return kTable;
    }

    Status get_Name(ComString* name) override {
        // release gives up ownership of the new string, which would otherwise be freed with the
        // temporary; the caller now has to free it.
        return guard([&] { outArgument(name) = UniqueComString(font_.name).release(); });
    }
    Status put_Name(ComString name) override {
        return guard([&] { font_.name = toQString(name); });
    }
    Status get_Size(double* points) override {
        return guard([&] { outArgument(points) = font_.size; });
    }
    Status put_Size(double points) override {
        return guard([&] {
            // Written as a negated range because every ordered comparison with NaN is false:
            // testing for points <= 0 or points > 1638 would let it through. 0 is refused, 0.5 and
            // 1638 pass, and a refused size leaves the old one in place.
            if (!(points > 0 && points <= 1638))  // NaN too
                throw ComError(kInvalidArgument, QStringLiteral("A font size is from above 0 to 1638 points."));
            font_.size = points;
        });
    }
    // Bold has no field of its own but is read off the weight: 550 reads as not bold, 551 as bold.
    Status get_Bold(VariantBool* bold) override { return flag(bold, font_.bold()); }
    Status put_Bold(VariantBool bold) override {
        // The exact weight is lost here: a font at 900 set to bold drops to 700, and clearing bold
        // then gives 400.
        return guard([&] { font_.weight = isTrue(bold) ? 700 : 400; });
    }
    Status get_Italic(VariantBool* italic) override { return flag(italic, font_.italic); }
    Status put_Italic(VariantBool italic) override { return set(font_.italic, italic); }
    Status get_Underline(VariantBool* underline) override { return flag(underline, font_.underline); }
    Status put_Underline(VariantBool underline) override { return set(font_.underline, underline); }
    Status get_Strikethrough(VariantBool* strikethrough) override { return flag(strikethrough, font_.strikethrough); }
    Status put_Strikethrough(VariantBool strikethrough) override { return set(font_.strikethrough, strikethrough); }
    Status get_Weight(std::int16_t* weight) override {
        return guard([&] { outArgument(weight) = font_.weight; });
    }
    Status put_Weight(std::int16_t weight) override {
        return guard([&] {
            // Both ends are accepted. The throw comes before the assignment, so a refused weight
            // changes nothing.
            if (weight < 1 || weight > 1000)
                throw ComError(kInvalidArgument, QStringLiteral("A font weight is from 1 to 1000."));
            font_.weight = weight;
        });
    }
    Status get_Charset(std::int16_t* charset) override {
        return guard([&] { outArgument(charset) = font_.charset; });
    }
    Status put_Charset(std::int16_t charset) override {
        return guard([&] { font_.charset = charset; });
    }

private:
    // Private, so an instance cannot live on the stack or be deleted from outside; the last
    // Release destroys it.
    ~FontObject() override = default;

    Status flag(VariantBool* value, bool state) {
        return guard([&] { outArgument(value) = toVariantBool(state); });
    }
    // `field` refers to a member of font_, so the assignment changes the object itself, and only
    // once guard has accepted the thread.
    Status set(bool& field, VariantBool value) {
        return guard([&] { field = isTrue(value); });
    }

    FontDescription font_;
};

}  // namespace

ComPtr<IDispatch> makeFont(const FontDescription& font) {
    // The values are copied as given. The range checks run only in put_Size and put_Weight, so a
    // default description makes a font whose size reads 0.
    return makeObject<FontObject>(font);
}

FontDescription describeFont(IDispatch* font) {
    // Each value is a separate property call, and bold is not asked for, since the description
    // derives it from the weight.
    const auto get = [&](DispId id) { return invoke(font, id, InvokeKind::PropertyGet); };
    FontDescription description;
    description.name = get(fontdispid::kName).toString();
    // Another font object may give its size in a different numeric type, so it is converted before
    // the double is read out of the raw variant.
    description.size = get(fontdispid::kSize).changedTo(VariantType::Double).raw().doubleValue;
    description.weight = static_cast<std::int16_t>(get(fontdispid::kWeight).toInt32());
    description.charset = static_cast<std::int16_t>(get(fontdispid::kCharset).toInt32());
    description.italic = get(fontdispid::kItalic).toBool();
    description.underline = get(fontdispid::kUnderline).toBool();
    description.strikethrough = get(fontdispid::kStrikethrough).toBool();
    return description;
}

}  // namespace pubs::com
