// Automation values arrive from components and hosts. Every conversion between the kinds the
// runtime knows must give a value or a status, never a crash or a leak, and the texts that a
// conversion writes must read back as the same value.
#include "platform/com/com_string.h"
#include "platform/com/status.h"
#include "platform/com/variant.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace pubs::com;

constexpr VariantType kKinds[] = {VariantType::Empty,  VariantType::Null,   VariantType::Int16,
                                  VariantType::Int32,  VariantType::Double, VariantType::String,
                                  VariantType::Boolean};

// The first byte picks the kind and the by-reference form; the rest is the value.
VariantValue variantFrom(const std::uint8_t* data, std::size_t size, std::int16_t& int16,
                         std::int32_t& int32, double& number, VariantBool& flag, ComString& text) {
    const VariantType kind = kKinds[data[0] % std::size(kKinds)];
    const bool byReference = data[0] & 0x80;
    ++data;
    --size;
    const auto take = [&](void* target, std::size_t bytes) {
        std::memset(target, 0, bytes);
        std::memcpy(target, data, std::min(size, bytes));
    };
    switch (kind) {
    case VariantType::Int16:
        take(&int16, sizeof int16);
        return byReference ? VariantValue::reference(&int16) : VariantValue(int16);
    case VariantType::Int32:
        take(&int32, sizeof int32);
        return byReference ? VariantValue::reference(&int32) : VariantValue(int32);
    case VariantType::Double:
        take(&number, sizeof number);
        return byReference ? VariantValue::reference(&number) : VariantValue(number);
    case VariantType::Boolean:
        take(&flag, sizeof flag);  // any bit pattern: a component may pass 1 for true
        return byReference ? VariantValue::reference(&flag) : VariantValue(flag);
    case VariantType::String: {
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
        text = allocComString(value);
        if (byReference)
            return VariantValue::reference(&text);
        VariantValue owned(value);
        return owned;
    }
    case VariantType::Null: return VariantValue::null();
    default: return VariantValue();
    }
}

void checkComString(const std::uint8_t* data, std::size_t size) {
    // Any UTF-16 sequence, unpaired surrogates and zeros included, must survive the trip.
    const auto* units = reinterpret_cast<const char16_t*>(data);
    const auto length = std::uint32_t(size / 2);
    std::u16string copy(units, units + length);
    ComString text = allocComString(copy.data(), length);
    if (!text)
        std::abort();
    if (comStringLength(text) != length || toQString(text) != QStringView(copy.data(), length))
        std::abort();
    freeComString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    checkComString(data, size);
    std::int16_t int16 = 0;
    std::int32_t int32 = 0;
    double number = 0;
    VariantBool flag = VariantBool::False;
    ComString text = nullptr;
    {
        const VariantValue source = variantFrom(data, size, int16, int32, number, flag, text);
        for (const VariantType kind : kKinds) {
            Variant target;
            variantInit(&target);
            const bool exact = source.type() == VariantType::Int16 ||
                               source.type() == VariantType::Int32 ||
                               source.type() == VariantType::Boolean;
            if (succeeded(variantChangeType(&target, &source.raw(), kind)) &&
                kind == VariantType::String && exact) {
                // A number or flag written as text must read back as that value.
                Variant again;
                variantInit(&again);
                if (failed(variantChangeType(&again, &target, source.type())))
                    std::abort();
                const VariantValue back = VariantValue::adopt(again);
                if (back.toQVariant() != source.changedTo(source.type()).toQVariant())
                    std::abort();
            }
            variantClear(&target);
        }
        // Converting in place, into the variant that holds the source, as callers may.
        VariantValue copy = source;
        for (const VariantType kind : kKinds)
            (void)variantChangeType(copy.get(), copy.get(), kind);
    }
    freeComString(text);
    return 0;
}
