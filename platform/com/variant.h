#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/com_string.h"

#include <QVariant>

#include <cstdint>

namespace pubs::com {

struct IDispatch;

// The automation Boolean: 16 bits, true is -1 (all bits set), false is 0. A distinct type, so
// a by-reference flag (VariantBool*) never passes for a 16-bit integer.
enum class VariantBool : std::int16_t { False = 0, True = -1 };

constexpr VariantBool toVariantBool(bool value) { return value ? VariantBool::True : VariantBool::False; }
// Any non-zero value reads as true, as automation callers expect.
constexpr bool isTrue(VariantBool value) { return value != VariantBool::False; }
// The value of a by-reference flag argument; a null pointer is refused with ComError(kPointer).
bool argumentFlag(const VariantBool* argument);

// The kinds of value a Variant holds, with their standard numbers.
enum class VariantType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Double = 5,
    String = 8,
    Dispatch = 9,
    Boolean = 11,
    Unknown = 13,
};
// Or-ed into Variant::type for the by-reference forms, which point at the caller's storage.
constexpr std::uint16_t kByReference = 0x4000;

constexpr std::uint16_t typeCode(VariantType type) { return static_cast<std::uint16_t>(type); }
constexpr std::uint16_t byReference(VariantType type) { return typeCode(type) | kByReference; }

// The automation variant in its standard layout (24 bytes on a 64-bit system): a type code,
// three reserved words, then the value. A variant owns its string or object reference; the
// by-reference forms own nothing.
struct Variant {
    std::uint16_t type = typeCode(VariantType::Empty);
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint16_t reserved3 = 0;
    union {
        std::int16_t int16Value;
        std::int32_t int32Value;
        double doubleValue;
        VariantBool boolValue;
        ComString stringValue;
        IUnknown* unknownValue;
        IDispatch* dispatchValue;
        std::int16_t* int16Ref;
        std::int32_t* int32Ref;
        double* doubleRef;
        VariantBool* boolRef;
        ComString* stringRef;
        IUnknown** unknownRef;
        IDispatch** dispatchRef;
        void* widest[2] = {};  // the original union's largest member: keeps the size
    };
};
static_assert(sizeof(Variant) == 8 + 2 * sizeof(void*));

// The boundary operations on variants, as the original platform offers them.
void variantInit(Variant* variant) noexcept;
// Frees the string or releases the object it owns and leaves it empty.
Status variantClear(Variant* variant) noexcept;
// A deep copy: the string is copied, the object gains a reference, a by-reference variant
// copies the reference (both then point at the same storage). `target` is cleared first.
Status variantCopy(Variant* target, const Variant* source) noexcept;
// Converts `source` (dereferenced when by reference) to `type` into `target`, which may be the
// same variant: numbers, Booleans and texts into one another, as automation callers expect
// ("True"/"False" for Booleans, -1/0 as numbers, texts parsed as numbers), objects into
// objects. kTypeMismatch when no conversion exists, kOverflow when a number does not fit.
Status variantChangeType(Variant* target, const Variant* source, VariantType type) noexcept;

// Owns one Variant: copying copies it (variantCopy), destruction clears it.
class VariantValue {
public:
    VariantValue() noexcept = default;
    explicit VariantValue(std::int16_t value) noexcept;
    explicit VariantValue(std::int32_t value) noexcept;
    explicit VariantValue(double value) noexcept;
    explicit VariantValue(bool value) noexcept;
    explicit VariantValue(VariantBool value) noexcept;
    explicit VariantValue(const QString& value);
    explicit VariantValue(const ComPtr<IDispatch>& value) noexcept;
    explicit VariantValue(const ComPtr<IUnknown>& value) noexcept;
    VariantValue(const void*) = delete;  // a text literal would otherwise become a Boolean
    // From the suite's values: the invalid QVariant (a database NULL) becomes Null; bool,
    // qint16, int, other integers that fit 32 bits, double, QString and the ComPtr types become
    // their kinds. Throws ComError(kTypeMismatch) for anything else.
    explicit VariantValue(const QVariant& value);

    VariantValue(const VariantValue& other);
    VariantValue(VariantValue&& other) noexcept;
    VariantValue& operator=(VariantValue other) noexcept;
    ~VariantValue() { variantClear(&variant_); }

    static VariantValue null() noexcept;
    // Takes over a variant the caller owns.
    static VariantValue adopt(Variant variant) noexcept;
    // By-reference forms: the callee reads and may change the caller's storage, which must
    // outlive the call.
    static VariantValue reference(std::int16_t* target) noexcept;
    static VariantValue reference(std::int32_t* target) noexcept;
    static VariantValue reference(double* target) noexcept;
    static VariantValue reference(VariantBool* target) noexcept;
    static VariantValue reference(ComString* target) noexcept;
    static VariantValue reference(IDispatch** target) noexcept;
    static VariantValue reference(IUnknown** target) noexcept;

    const Variant& raw() const noexcept { return variant_; }
    Variant* get() noexcept { return &variant_; }
    // For an out-argument: clears what is held first.
    Variant* put() noexcept;
    [[nodiscard]] Variant release() noexcept;

    VariantType type() const noexcept { return VariantType(variant_.type & ~kByReference); }
    bool isByReference() const noexcept { return variant_.type & kByReference; }

    // Conversions (of the referenced value for a by-reference variant); throw ComError when
    // variantChangeType refuses.
    VariantValue changedTo(VariantType type) const;
    QString toString() const;
    std::int32_t toInt32() const;
    bool toBool() const;
    ComPtr<IDispatch> toDispatch() const;
    // Empty and Null give the invalid QVariant (what the suite's data layer reads as NULL),
    // Int16 qint16, Int32 int, Double double, Boolean bool, String QString, objects their
    // ComPtr types.
    QVariant toQVariant() const;

private:
    Variant variant_;
};

}  // namespace pubs::com
