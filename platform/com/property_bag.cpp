/*
 * Stores named variants for a host and carries a control's properties into and out of a bag. The
 * host's value and setValue and the interface's Read and Write work on the same list.
 * PropertyReader and PropertyWriter use only IPropertyBag, so they do not depend on this bag's
 * class; the reader turns a failed Read into the default, while the writer turns a failed Write
 * into a ComError.
 */
#include "platform/com/property_bag.h"

#include "platform/com/com_error.h"
#include "platform/com/dispatch.h"

#include <algorithm>

namespace pubs::com {

// Additions go through setValue, which searches here first, so at most one entry matches a name
// whatever its case. The iterator is good only until the list changes.
QList<std::pair<QString, VariantValue>>::iterator PropertyBag::find(QStringView name) {
    return std::find_if(values_.begin(), values_.end(),
                        [&](const auto& entry) { return name.compare(entry.first, Qt::CaseInsensitive) == 0; });
}

Status PropertyBag::Read(const char16_t* name, Variant* value, IUnknown*) {
    if (!name || !value)
        return kPointer;
    return guard([&] {
        const auto found = find(QStringView(name));
        if (found == values_.end())
            return kInvalidArgument;
        // Taken before anything is written, because the same variant brings the request in and
        // carries the answer out.
        const auto wanted = VariantType(value->type);
        if (wanted == VariantType::Empty)
            return variantCopy(value, &found->second.raw());
        return variantChangeType(value, &found->second.raw(), wanted);
    });
}

Status PropertyBag::Write(const char16_t* name, Variant* value) {
    if (!name || !value)
        return kPointer;
    return guard([&] {
        // The bag keeps its own copy, made before the list is touched, so a failed copy leaves the
        // earlier value in place.
        VariantValue copy;
        throwIfFailed(variantCopy(copy.put(), value));
        setValue(QStringView(name), std::move(copy));
    });
}

// Gives a copy in the stored type, without the conversion that Read makes.
std::optional<VariantValue> PropertyBag::value(QStringView name) const {
    for (const auto& [stored, value] : values_)
        if (name.compare(stored, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void PropertyBag::setValue(QStringView name, VariantValue value) {
    const auto found = find(name);
    if (found != values_.end())
        found->second = std::move(value);
    else
        values_.append({name.toString(), std::move(value)});
}

QStringList PropertyBag::names() const {
    QStringList names;
    for (const auto& entry : values_)
        names.append(entry.first);
    return names;
}

std::optional<VariantValue> PropertyReader::read(QStringView name, VariantType type) const {
    const QString text = name.toString();  // zero-terminated, as the interface expects
    VariantValue value;
    // Read takes the wanted type from the variant passed in, so it must be set before the call.
    value.get()->type = typeCode(type);
    // The type is checked even after success: the callers pick a raw variant member by it, and the
    // wrong member would give a meaningless value.
    if (!bag_ || failed(bag_->Read(QStringView(text).utf16(), value.get(), nullptr)) ||
        value.type() != type)
        return std::nullopt;
    return value;
}

std::int16_t PropertyReader::read(QStringView name, std::int16_t defaultValue) const {
    const auto value = read(name, VariantType::Int16);
    return value ? value->raw().int16Value : defaultValue;
}

std::int32_t PropertyReader::read(QStringView name, std::int32_t defaultValue) const {
    const auto value = read(name, VariantType::Int32);
    return value ? value->raw().int32Value : defaultValue;
}

bool PropertyReader::read(QStringView name, bool defaultValue) const {
    const auto value = read(name, VariantType::Boolean);
    return value ? isTrue(value->raw().boolValue) : defaultValue;
}

QString PropertyReader::read(QStringView name, const QString& defaultValue) const {
    const auto value = read(name, VariantType::String);
    return value ? toQString(value->raw().stringValue) : defaultValue;
}

// Null also stands for a value that could not be read as an object.
ComPtr<IDispatch> PropertyReader::readObject(QStringView name) const {
    const auto value = read(name, VariantType::Dispatch);
    return value ? value->toDispatch() : nullptr;
}

void PropertyWriter::write(QStringView name, const VariantValue& value, bool isDefault) {
    // Comes before the check for a bag, so a value that is left out needs none.
    if (isDefault && !saveAll_)
        return;
    if (!bag_)
        throw ComError(kPointer, QStringLiteral("No property bag to save to."));
    const QString text = name.toString();
    // Write takes a non-const variant, so it gets a copy and the caller's value stays as it was.
    VariantValue copy = value;
    const Status status = bag_->Write(QStringView(text).utf16(), copy.get());
    if (failed(status))
        throw ComError(status, QStringLiteral("The property %1 could not be saved: %2").arg(name, statusText(status)));
}

// As in the overloads below, plain equality decides: 3 with a default of 3 is left out unless
// saveAll_ is set.
void PropertyWriter::write(QStringView name, std::int16_t value, std::int16_t defaultValue) {
    write(name, VariantValue(value), value == defaultValue);
}

void PropertyWriter::write(QStringView name, std::int32_t value, std::int32_t defaultValue) {
    write(name, VariantValue(value), value == defaultValue);
}

void PropertyWriter::write(QStringView name, bool value, bool defaultValue) {
    write(name, VariantValue(value), value == defaultValue);
}

// The comparison is case-sensitive, so "arial" is written when the default is "Arial". Null and
// empty strings compare equal.
void PropertyWriter::write(QStringView name, const QString& value, const QString& defaultValue) {
    write(name, VariantValue(value), value == defaultValue);
}

}  // namespace pubs::com
