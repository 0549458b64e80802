#pragma once

#include "platform/com/object.h"
#include "platform/com/variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pubs::com {

// Named values, as a host keeps a placed control's properties in its stored form.
struct IPropertyBag : IUnknown {
    static constexpr auto kIid =
        interfaceId<IPropertyBag, IUnknown>("{55272A00-42CB-11CE-8135-00AA004BB851}");

    // `value` comes in holding the type wanted (Empty for the stored one) and goes out holding
    // the value; kInvalidArgument when there is no value of that name. `errorLog` is not used.
    virtual Status Read(const char16_t* name, Variant* value, IUnknown* errorLog) = 0;
    virtual Status Write(const char16_t* name, Variant* value) = 0;
};

struct IPersist : IUnknown {
    static constexpr auto kIid = interfaceId<IPersist, IUnknown>("{0000010C-0000-0000-C000-000000000046}");

    virtual Status GetClassID(Guid* clsid) = 0;
};

// What a control does with a host's bag: a new instance starts from InitNew, a stored one from
// Load; Save writes its persisted properties, leaving out each that holds its default unless
// `saveAllProperties` is non-zero.
struct IPersistPropertyBag : IPersist {
    static constexpr auto kIid =
        interfaceId<IPersistPropertyBag, IPersist>("{37D84F60-42CB-11CE-8135-00AA004BB851}");

    virtual Status InitNew() = 0;
    // `errorLog` is not used.
    virtual Status Load(IPropertyBag* bag, IUnknown* errorLog) = 0;
    virtual Status Save(IPropertyBag* bag, std::int32_t clearDirty, std::int32_t saveAllProperties) = 0;
};

// The host's bag: values in the order they were first written, names matched without regard
// to case (stored forms write them in lower case), a value read converted to the type asked
// for.
class PropertyBag final : public Object<IPropertyBag> {
public:
    Status Read(const char16_t* name, Variant* value, IUnknown* errorLog) override;
    Status Write(const char16_t* name, Variant* value) override;

    std::optional<VariantValue> value(QStringView name) const;
    // Replaces the value of that name (keeping its place and the name as first written), or
    // appends it.
    void setValue(QStringView name, VariantValue value);
    QStringList names() const;

private:
    ~PropertyBag() override = default;

    QList<std::pair<QString, VariantValue>>::iterator find(QStringView name);

    QList<std::pair<QString, VariantValue>> values_;
};

// The control's side of a Load: each value read with the type of its default. A name that is
// absent gives the default, and so does a value that does not convert to the type (a damaged
// stored form): the control still loads.
class PropertyReader {
public:
    explicit PropertyReader(IPropertyBag* bag) : bag_(bag) {}

    std::int16_t read(QStringView name, std::int16_t defaultValue) const;
    std::int32_t read(QStringView name, std::int32_t defaultValue) const;
    bool read(QStringView name, bool defaultValue) const;
    QString read(QStringView name, const QString& defaultValue) const;
    // An object; null when absent.
    ComPtr<IDispatch> readObject(QStringView name) const;

private:
    std::optional<VariantValue> read(QStringView name, VariantType type) const;

    IPropertyBag* bag_;
};

// The control's side of a Save: a value equal to its default is not written, unless the host
// asked for every property. Throws ComError when the bag refuses a value.
class PropertyWriter {
public:
    PropertyWriter(IPropertyBag* bag, bool saveAll) : bag_(bag), saveAll_(saveAll) {}

    void write(QStringView name, std::int16_t value, std::int16_t defaultValue);
    void write(QStringView name, std::int32_t value, std::int32_t defaultValue);
    void write(QStringView name, bool value, bool defaultValue);
    void write(QStringView name, const QString& value, const QString& defaultValue);
    // For values whose default the control judges itself (an object).
    void write(QStringView name, const VariantValue& value, bool isDefault);

private:
    IPropertyBag* bag_;
    bool saveAll_;
};

}  // namespace pubs::com
