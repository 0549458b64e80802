// A placed control's stored properties come from a form file, which anyone may have edited. A
// bag of any names and values must read back as the type asked for or refuse with a status,
// and Codepick's control must load from it (a value it cannot use gives its default) and save
// what it loaded: saved, loaded into a second control and saved again, the values are the same.
//
// The input is a run of records, one value each: a name byte (its low four bits pick one of
// the control's property names or an unknown one, 0x10 asks for the name in upper case), a
// type byte, a length byte and that many bytes of value.
#include "code_combo/ctl_bound_combo.h"
#include "platform/com/property_bag.h"
#include "platform/forms/control_site.h"

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace pubs::com;

const char16_t* const kNames[] = {u"BackColor", u"ForeColor",   u"Enabled",   u"Font",
                                  u"BackStyle", u"BorderStyle", u"ListIndex", u"Text",
                                  u"objDatabase", u"strCodeType", u"Visible", u""};

constexpr VariantType kTypes[] = {VariantType::Empty,  VariantType::Null,   VariantType::Int16,
                                  VariantType::Int32,  VariantType::Double, VariantType::String,
                                  VariantType::Boolean, VariantType::Dispatch};

VariantValue valueOf(VariantType type, const std::uint8_t* data, std::size_t size) {
    const auto take = [&](auto number) {
        std::memcpy(&number, data, std::min(size, sizeof number));
        return number;
    };
    switch (type) {
    case VariantType::Null: return VariantValue::null();
    case VariantType::Int16: return VariantValue(take(std::int16_t(0)));
    case VariantType::Int32: return VariantValue(take(std::int32_t(0)));
    case VariantType::Double: return VariantValue(take(0.0));
    case VariantType::Boolean: {
        // Any bit pattern, as a hand-edited file may hold: 1 is true too.
        Variant raw;
        raw.type = typeCode(VariantType::Boolean);
        raw.boolValue = VariantBool(take(std::int16_t(0)));
        return VariantValue::adopt(raw);
    }
    case VariantType::String:
        return VariantValue(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    case VariantType::Dispatch: return VariantValue(ComPtr<IDispatch>());
    default: return VariantValue();
    }
}

ComPtr<PropertyBag> bagFrom(const std::uint8_t* data, std::size_t size) {
    auto bag = makeObject<PropertyBag>();
    while (size >= 3) {
        const std::uint8_t nameByte = data[0];
        const VariantType type = kTypes[data[1] % std::size(kTypes)];
        const std::size_t length = std::min<std::size_t>(data[2], size - 3);
        QString name = QString::fromUtf16(kNames[(nameByte & 0x0f) % std::size(kNames)]);
        if (nameByte & 0x10)
            name = name.toUpper();
        VariantValue value = valueOf(type, data + 3, length);
        if (failed(bag->Write(QStringView(name).utf16(), value.get())))
            std::abort();
        data += 3 + length;
        size -= 3 + length;
    }
    return bag;
}

// Every stored value read as every type gives that type or a failure status.
void readEveryWay(PropertyBag& bag) {
    for (const QString& name : bag.names()) {
        for (const VariantType wanted : kTypes) {
            VariantValue value;
            value.get()->type = typeCode(wanted);
            if (succeeded(bag.Read(QStringView(name).utf16(), value.get(), nullptr)) && wanted != VariantType::Empty &&
                value.type() != wanted)
                std::abort();
        }
    }
}

bool sameValues(PropertyBag& a, PropertyBag& b) {
    if (a.names() != b.names())
        return false;
    for (const QString& name : a.names()) {
        const VariantValue first = *a.value(name);
        const VariantValue second = *b.value(name);
        if (first.type() != second.type())
            return false;
        // Objects (the font) are new objects on each load; their presence is what counts.
        if (first.type() != VariantType::Dispatch && first.toQVariant() != second.toQVariant())
            return false;
    }
    return true;
}

// The control's widgets need an application; it lasts for the whole run.
QWidget& host() {
    static int argc = 1;
    static char name[] = "fuzz_property_bag";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QWidget window;
    return window;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PUBS_COM_REGISTRY", PUBS_FUZZ_REGISTRY);
    host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ComPtr<PropertyBag> stored = bagFrom(data, size);
    readEveryWay(*stored.get());
    ComPtr<PropertyBag> saved;
    {
        pubs::forms::ControlSite first(pubs::codepick::kCtlBoundComboProgId, &host());
        first.load(stored.get());
        saved = first.save(true);
    }
    pubs::forms::ControlSite second(pubs::codepick::kCtlBoundComboProgId, &host());
    second.load(saved.get());
    if (!sameValues(*saved.get(), *second.save(true).get()))
        std::abort();
    return 0;
}
