#pragma once

#include "platform/com/object.h"

namespace pubs::com {

// What a library hands out for each of its classes: makes objects of that class.
struct IClassFactory : IUnknown {
    static constexpr auto kIid =
        interfaceId<IClassFactory, IUnknown>("{00000001-0000-0000-C000-000000000046}");

    // `outer` is for aggregation, which no class here supports: it must be null.
    virtual Status CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    // A non-zero `lock` keeps the library loaded without an object; zero undoes one lock.
    virtual Status LockServer(std::int32_t lock) = 0;
};

// The class factory of component class T, which has a public constructor taking no arguments
// and may throw ComError from it to refuse creation (its status and description then reach
// the creator).
template <class T>
class ClassFactory final : public Object<IClassFactory> {
public:
    Status CreateInstance(IUnknown* outer, const Guid& iid, void** object) override {
        if (!object)
            return kPointer;
        *object = nullptr;
        if (outer)
            return kNoAggregation;
        return guard([&] { return makeObject<T>()->QueryInterface(iid, object); });
    }
    Status LockServer(std::int32_t lock) override {
        if (lock)
            detail::lockModule();
        else
            detail::unlockModule();
        return kOk;
    }

private:
    ~ClassFactory() override = default;
};

}  // namespace pubs::com
