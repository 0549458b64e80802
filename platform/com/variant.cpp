/*
 * Implements the variant, a type code with a payload, in two layers: C-style functions that report
 * a Status, and the VariantValue class that owns one Variant and throws ComError or std::bad_alloc
 * instead. Conversions go through variantChangeType, which reads the source with view, builds a
 * new value with convert and replaces the target only on success. Strings and object pointers are
 * owned by the variant whose plain type code names them; by-reference variants own nothing and
 * point at the caller's storage. The QVariant constructor and toQVariant carry values to and from
 * Qt.
 */
#include "platform/com/variant.h"

#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"

#include <cmath>
#include <limits>

namespace pubs::com {

namespace {

// Registered as the runtime loads, before any component can: Qt keeps the first registration
// of a type name, and this library stays loaded while a component's copy would go with it.
[[maybe_unused]] const int kRegisteredTypes =
    (qRegisterMetaType<ComPtr<IUnknown>>(), qRegisterMetaType<ComPtr<IDispatch>>(), 0);

// A by-reference code has an extra bit and matches none of these, so variantCopy copies such a
// variant as a bare pointer.
bool owns(std::uint16_t type) {
    return type == typeCode(VariantType::String) || type == typeCode(VariantType::Dispatch) ||
           type == typeCode(VariantType::Unknown);
}

// The value a variant stands for, by value: a by-reference variant read through its pointer.
// The result shares the string or object of the original and must not be cleared.
Variant view(const Variant& variant) {
    if (!(variant.type & kByReference))
        return variant;
    // The pointer is followed at each call, so the result is the caller's variable as it is now.
    // That storage must exist for as long as the variant is used.
    Variant value;
    value.type = variant.type & ~kByReference;
    switch (VariantType(value.type)) {
    case VariantType::Int16: value.int16Value = *variant.int16Ref; break;
    case VariantType::Int32: value.int32Value = *variant.int32Ref; break;
    case VariantType::Double: value.doubleValue = *variant.doubleRef; break;
    case VariantType::Boolean: value.boolValue = *variant.boolRef; break;
    case VariantType::String: value.stringValue = *variant.stringRef; break;
    case VariantType::Dispatch: value.dispatchValue = *variant.dispatchRef; break;
    case VariantType::Unknown: value.unknownValue = *variant.unknownRef; break;
    // Putting the by-reference bit back makes the type match no case in the later switches, so
    // conversions report kTypeMismatch and toQVariant throws.
    default: value.type = variant.type; break;  // not a kind this runtime reads
    }
    return value;
}

bool isTrueText(const QString& text) { return text.compare(u"True", Qt::CaseInsensitive) == 0; }
bool isFalseText(const QString& text) { return text.compare(u"False", Qt::CaseInsensitive) == 0; }

// Empty counts as 0 and True as -1, but Null is refused. The other numeric conversions rest on
// this function.
Status toNumber(const Variant& value, double& number) {
    switch (VariantType(value.type)) {
    case VariantType::Empty: number = 0; return kOk;
    case VariantType::Int16: number = value.int16Value; return kOk;
    case VariantType::Int32: number = value.int32Value; return kOk;
    case VariantType::Double: number = value.doubleValue; return kOk;
    case VariantType::Boolean: number = isTrue(value.boolValue) ? -1 : 0; return kOk;
    case VariantType::String: {
        const QString text = toQString(value.stringValue).trimmed();
        if (isTrueText(text) || isFalseText(text)) {
            number = isTrueText(text) ? -1 : 0;
            return kOk;
        }
        bool ok = false;
        number = text.toDouble(&ok);
        return ok ? kOk : kTypeMismatch;
    }
    default: return kTypeMismatch;
    }
}

// Integers round half to even, as automation conversions do.
template <class Integer>
Status toInteger(const Variant& value, Integer& integer) {
    double number = 0;
    if (const Status status = toNumber(value, number); failed(status))
        return status;
    // nearbyint follows the current rounding mode, which is half to even unless something has
    // changed it: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(number);
    // The range is tested after rounding: for 16 bits 32767.4 becomes 32767 and passes, while
    // 32767.5 becomes 32768 and overflows. The test is written as a negation so that a NaN, for
    // which both comparisons are false, is refused before the cast.
    if (!(rounded >= std::numeric_limits<Integer>::min() && rounded <= std::numeric_limits<Integer>::max()))
        return kOverflow;
    integer = static_cast<Integer>(rounded);
    return kOk;
}

Status toText(const Variant& value, QString& text) {
    switch (VariantType(value.type)) {
    case VariantType::Empty: text.clear(); return kOk;
    case VariantType::Int16: text = QString::number(value.int16Value); return kOk;
    case VariantType::Int32: text = QString::number(value.int32Value); return kOk;
    // Fifteen significant digits hide the binary remainder, so 0.1 prints as 0.1; the exponent
    // form appears for large values, as in 1e+20.
    case VariantType::Double: text = QString::number(value.doubleValue, 'g', 15); return kOk;
    case VariantType::Boolean: text = isTrue(value.boolValue) ? QStringLiteral("True") : QStringLiteral("False"); return kOk;
    case VariantType::String: text = toQString(value.stringValue); return kOk;
    default: return kTypeMismatch;
    }
}

// Converts a by-value variant into a new one that owns its payload.
Status convert(const Variant& value, VariantType type, Variant& result) {
    // Overwritten without being cleared, so result must own nothing on entry. variantChangeType
    // passes a fresh variant, and variantCopy passes a bitwise copy whose payload still belongs to
    // the source.
    result = Variant{};
    result.type = typeCode(type);
    switch (type) {
    case VariantType::Empty:
    case VariantType::Null:
        // These two carry no payload and convert only to themselves; a Null does not become Empty,
        // nor the reverse.
        return value.type == typeCode(type) ? kOk : kTypeMismatch;
    case VariantType::Int16: return toInteger(value, result.int16Value);
    case VariantType::Int32: return toInteger(value, result.int32Value);
    case VariantType::Double: return toNumber(value, result.doubleValue);
    case VariantType::Boolean: {
        if (value.type == typeCode(VariantType::String)) {
            const QString text = toQString(value.stringValue).trimmed();
            if (isTrueText(text) || isFalseText(text)) {
                result.boolValue = toVariantBool(isTrueText(text));
                return kOk;
            }
        }
        // Other text is tried as a number: "-1" gives True, "0" gives False and "abc" a mismatch.
        // On failure boolValue is filled in too, but the status tells the caller to discard it.
        double number = 0;
        const Status status = toNumber(value, number);
        result.boolValue = toVariantBool(number != 0);
        return status;
    }
    case VariantType::String: {
        if (value.type == typeCode(VariantType::String)) {
            if (!value.stringValue)
                return kOk;  // a null string stays null: both are the empty text
            // The length comes from the string itself, not from a search for a terminator, so
            // embedded nulls are copied as well.
            result.stringValue = allocComString(value.stringValue, comStringLength(value.stringValue));
            return result.stringValue ? kOk : kOutOfMemory;
        }
        QString text;
        if (const Status status = toText(value, text); failed(status))
            return status;
        result.stringValue = allocComString(text);
        return result.stringValue ? kOk : kOutOfMemory;
    }
    case VariantType::Dispatch:
        if (value.type == typeCode(VariantType::Dispatch)) {
            result.dispatchValue = value.dispatchValue;
            // The source keeps its reference, so the new variant needs one of its own to release
            // later.
            if (result.dispatchValue)
                result.dispatchValue->AddRef();
            return kOk;
        }
        if (value.type == typeCode(VariantType::Unknown)) {
            result.dispatchValue = nullptr;
            if (!value.unknownValue)
                return kOk;
            // QueryInterface hands over an added reference, so no AddRef follows. Whatever its
            // failure code, the caller sees kTypeMismatch.
            return failed(value.unknownValue->QueryInterface(
                       iidOf<IDispatch>(), reinterpret_cast<void**>(&result.dispatchValue)))
                       ? kTypeMismatch
                       : kOk;
        }
        return kTypeMismatch;
    case VariantType::Unknown:
        if (value.type == typeCode(VariantType::Unknown) || value.type == typeCode(VariantType::Dispatch)) {
            // An IDispatch is already an IUnknown by inheritance, so this direction needs no
            // QueryInterface and cannot fail.
            result.unknownValue = value.type == typeCode(VariantType::Unknown) ? value.unknownValue
                                                                                 : value.dispatchValue;
            if (result.unknownValue)
                result.unknownValue->AddRef();
            return kOk;
        }
        return kTypeMismatch;
    }
    return kTypeMismatch;
}

}  // namespace

bool argumentFlag(const VariantBool* argument) {
    // A null pointer is an error and does not count as False.
    if (!argument)
        throw ComError(kPointer, QStringLiteral("A required Boolean argument is missing."));
    return isTrue(*argument);
}

// Releases nothing, so it suits storage that holds no value yet; a variant that may own a string
// or object goes to variantClear.
void variantInit(Variant* variant) noexcept {
    if (variant)
        *variant = Variant{};
}

Status variantClear(Variant* variant) noexcept {
    if (!variant)
        return kPointer;
    // Switches on the full type code. A by-reference String therefore reaches the default, and the
    // caller's string is not freed.
    switch (VariantType(variant->type)) {
    case VariantType::String: freeComString(variant->stringValue); break;
    case VariantType::Dispatch:
        if (variant->dispatchValue)
            variant->dispatchValue->Release();
        break;
    case VariantType::Unknown:
        if (variant->unknownValue)
            variant->unknownValue->Release();
        break;
    default: break;  // plain values and by-reference forms own nothing
    }
    *variant = Variant{};
    // The variant has been reset by now, so clearing it a second time releases nothing.
    return kOk;
}

Status variantCopy(Variant* target, const Variant* source) noexcept {
    if (!target || !source)
        return kPointer;
    if (target == source)
        return kOk;
    // The copy is finished before the target is cleared, so a failure leaves the target with its
    // old value.
    Variant copy = *source;
    if (owns(source->type)) {
        // Converting a value to its own type makes the owned copy: a string is allocated anew and
        // an object gets another reference.
        if (const Status status = convert(*source, VariantType(source->type), copy); failed(status))
            return status;
    }
    variantClear(target);
    *target = copy;
    return kOk;
}

Status variantChangeType(Variant* target, const Variant* source, VariantType type) noexcept {
    if (!target || !source)
        return kPointer;
    // Built apart from the target, so source and target may be the same variant, and a failed
    // conversion leaves the target unchanged.
    Variant result;
    try {
        if (const Status status = convert(view(*source), type, result); failed(status)) {
            variantClear(&result);
            return status;
        }
    } catch (const std::bad_alloc&) {
        // QString can throw when memory runs out, and an exception leaving this noexcept function
        // would end the program. The partial result is cleared and the failure becomes a status.
        variantClear(&result);
        return kOutOfMemory;
    }
    variantClear(target);
    *target = result;
    return kOk;
}

VariantValue::VariantValue(std::int16_t value) noexcept {
    variant_.type = typeCode(VariantType::Int16);
    variant_.int16Value = value;
}

VariantValue::VariantValue(std::int32_t value) noexcept {
    variant_.type = typeCode(VariantType::Int32);
    variant_.int32Value = value;
}

VariantValue::VariantValue(double value) noexcept {
    variant_.type = typeCode(VariantType::Double);
    variant_.doubleValue = value;
}

// Goes through VariantBool so that true is stored as -1, the value the contract uses.
VariantValue::VariantValue(bool value) noexcept : VariantValue(toVariantBool(value)) {}

VariantValue::VariantValue(VariantBool value) noexcept {
    variant_.type = typeCode(VariantType::Boolean);
    variant_.boolValue = value;
}

VariantValue::VariantValue(const QString& value) {
    // release passes the string to the variant, and variantClear frees it later.
    variant_.stringValue = UniqueComString(value).release();
    variant_.type = typeCode(VariantType::String);
}

VariantValue::VariantValue(const ComPtr<IDispatch>& value) noexcept {
    variant_.type = typeCode(VariantType::Dispatch);
    // The temporary copy takes a reference and detach gives it to the variant, so the caller's
    // pointer keeps its own.
    variant_.dispatchValue = ComPtr<IDispatch>(value).detach();
}

VariantValue::VariantValue(const ComPtr<IUnknown>& value) noexcept {
    variant_.type = typeCode(VariantType::Unknown);
    variant_.unknownValue = ComPtr<IUnknown>(value).detach();
}

VariantValue::VariantValue(const QVariant& value) {
    const QMetaType type = value.metaType();
    // An absent value becomes Null and not Empty, so converting it to a number or text is a
    // mismatch instead of 0 or the empty text.
    if (!value.isValid() || type == QMetaType::fromType<std::nullptr_t>()) {
        variant_.type = typeCode(VariantType::Null);
        return;
    }
    switch (type.id()) {
    case QMetaType::Bool: *this = VariantValue(value.toBool()); return;
    case QMetaType::Short: *this = VariantValue(value.value<std::int16_t>()); return;
    case QMetaType::Int: *this = VariantValue(value.toInt()); return;
    case QMetaType::Float:
    case QMetaType::Double: *this = VariantValue(value.toDouble()); return;
    case QMetaType::QString: *this = VariantValue(value.toString()); return;
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // The suite's integers are 64-bit; a value beyond 32 bits travels as a number.
        bool ok = false;
        // 1234 becomes an Int32, while 2147483648, one past the limit, becomes a Double. A double
        // holds whole numbers exactly up to 2^53; larger ones may lose their last digits.
        const qlonglong number = value.toLongLong(&ok);
        if (ok && number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
            *this = VariantValue(static_cast<std::int32_t>(number));
        else
            *this = VariantValue(value.toDouble());
        return;
    }
    default: break;
    }
    // These types get their ids at run time and so cannot be case labels. The match is exact: a
    // ComPtr to another interface falls through to the exception.
    if (type == QMetaType::fromType<ComPtr<IDispatch>>()) {
        *this = VariantValue(value.value<ComPtr<IDispatch>>());
        return;
    }
    if (type == QMetaType::fromType<ComPtr<IUnknown>>()) {
        *this = VariantValue(value.value<ComPtr<IUnknown>>());
        return;
    }
    throw ComError(kTypeMismatch, QStringLiteral("A value of type %1 cannot be passed to a component.")
                                      .arg(QString::fromLatin1(type.name())));
}

VariantValue::VariantValue(const VariantValue& other) {
    if (const Status status = variantCopy(&variant_, &other.variant_); failed(status))
        throw std::bad_alloc();  // copying can fail only for want of memory
}

// The other variant is left in its default state, so its destructor has nothing to release.
VariantValue::VariantValue(VariantValue&& other) noexcept : variant_(other.release()) {}

// Takes its argument by value: a copy that fails throws before this body starts, and the old
// payload leaves with the parameter. Assigning a variant to itself works for the same reason.
VariantValue& VariantValue::operator=(VariantValue other) noexcept {
    std::swap(variant_, other.variant_);
    return *this;
}

VariantValue VariantValue::null() noexcept {
    VariantValue result;
    result.variant_.type = typeCode(VariantType::Null);
    return result;
}

// Takes over the payload without copying it or adding a reference, so the caller must not clear
// its own Variant afterwards.
VariantValue VariantValue::adopt(Variant variant) noexcept {
    VariantValue result;
    result.variant_ = variant;
    return result;
}

namespace {
// The type and the member must name the same kind, because view picks the field to read from the
// type alone.
template <class Target>
VariantValue referenceTo(VariantType type, Target* Variant::*member, Target* target) {
    Variant variant;
    variant.type = byReference(type);
    variant.*member = target;
    return VariantValue::adopt(variant);
}
}  // namespace

VariantValue VariantValue::reference(std::int16_t* target) noexcept {
    return referenceTo(VariantType::Int16, &Variant::int16Ref, target);
}
VariantValue VariantValue::reference(std::int32_t* target) noexcept {
    return referenceTo(VariantType::Int32, &Variant::int32Ref, target);
}
VariantValue VariantValue::reference(double* target) noexcept {
    return referenceTo(VariantType::Double, &Variant::doubleRef, target);
}
VariantValue VariantValue::reference(VariantBool* target) noexcept {
    return referenceTo(VariantType::Boolean, &Variant::boolRef, target);
}
// The string stays the caller's: the variant neither frees it nor notices when it is replaced, and
// reads the current one each time.
VariantValue VariantValue::reference(ComString* target) noexcept {
    return referenceTo(VariantType::String, &Variant::stringRef, target);
}
VariantValue VariantValue::reference(IDispatch** target) noexcept {
    return referenceTo(VariantType::Dispatch, &Variant::dispatchRef, target);
}
VariantValue VariantValue::reference(IUnknown** target) noexcept {
    return referenceTo(VariantType::Unknown, &Variant::unknownRef, target);
}

// Meant for a function that fills the variant without looking at it: the old value is cleared
// first, or its string or reference would be lost.
Variant* VariantValue::put() noexcept {
    variantClear(&variant_);
    return &variant_;
}

// Ownership passes to the caller, who has to clear the result or hand it on; this object keeps a
// default Variant.
Variant VariantValue::release() noexcept {
    return std::exchange(variant_, Variant{});
}

// Leaves this variant untouched and turns a failed status into a ComError with the same code.
VariantValue VariantValue::changedTo(VariantType type) const {
    VariantValue result;
    if (const Status status = variantChangeType(result.get(), &variant_, type); failed(status))
        throw ComError(status, statusText(status));
    return result;
}

// The temporary lives to the end of the full expression, so the string is read before it is freed.
QString VariantValue::toString() const { return toQString(changedTo(VariantType::String).variant_.stringValue); }

std::int32_t VariantValue::toInt32() const { return changedTo(VariantType::Int32).variant_.int32Value; }

bool VariantValue::toBool() const { return isTrue(changedTo(VariantType::Boolean).variant_.boolValue); }

ComPtr<IDispatch> VariantValue::toDispatch() const {
    // The ComPtr needs a reference of its own, since the temporary gives up its reference when the
    // statement ends.
    return ComPtr<IDispatch>(changedTo(VariantType::Dispatch).variant_.dispatchValue);
}

QVariant VariantValue::toQVariant() const {
    // A borrowed view, so nothing here clears it; a by-reference variant yields the value its
    // storage holds at this moment.
    const Variant value = view(variant_);
    switch (VariantType(value.type)) {
    case VariantType::Empty:
    // Both become an invalid QVariant, so an Empty sent through Qt and back returns as Null.
    case VariantType::Null: return {};
    case VariantType::Int16: return QVariant::fromValue(value.int16Value);
    case VariantType::Int32: return QVariant(value.int32Value);
    case VariantType::Double: return QVariant(value.doubleValue);
    case VariantType::Boolean: return QVariant(isTrue(value.boolValue));
    case VariantType::String: return QVariant(toQString(value.stringValue));
    case VariantType::Dispatch: return QVariant::fromValue(ComPtr<IDispatch>(value.dispatchValue));
    case VariantType::Unknown: return QVariant::fromValue(ComPtr<IUnknown>(value.unknownValue));
    }
    // Reached for type codes without a case above, including by-reference kinds that view could
    // not read.
    throw ComError(kTypeMismatch, QStringLiteral("A variant of type %1 has no value the suite reads.")
                                      .arg(value.type));
}

}  // namespace pubs::com
