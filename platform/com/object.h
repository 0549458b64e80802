#pragma once

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"

#include <atomic>
#include <thread>
#include <tuple>
#include <utility>

namespace pubs::com {

namespace detail {

// Objects alive and server locks held in this library or program. Hidden, so each component
// library has its own count however it is built: DllCanUnloadNow answers for its library only.
// Increments are relaxed (nothing is published by them); decrements release and the check in
// canUnloadModule acquires, so a library is judged unused only after every destructor that
// counted down has finished its work on the objects.
__attribute__((visibility("hidden"))) inline std::atomic<long> moduleUseCount{0};

inline void lockModule() noexcept { moduleUseCount.fetch_add(1, std::memory_order_relaxed); }
inline void unlockModule() noexcept { moduleUseCount.fetch_sub(1, std::memory_order_release); }
inline bool canUnloadModule() noexcept {
    return moduleUseCount.load(std::memory_order_acquire) == 0;
}

template <class I>
bool answerAlongChain(I* object, const Guid& iid, void** out) {
    if (iid == iidOf<I>()) {
        *out = object;
        return true;
    }
    using Base = typename decltype(I::kIid)::BaseInterface;
    if constexpr (!std::is_void_v<Base>)
        return answerAlongChain<Base>(object, iid, out);
    else
        return false;
}

}  // namespace detail

// The body of QueryInterface for an object that implements Interfaces...: answers for each of
// them and for every interface each derives from, and always with the same IUnknown pointer
// (the first interface's), which is how callers compare identities.
template <class... Interfaces, class Self>
Status queryInterfaceOf(Self* self, const Guid& iid, void** out) noexcept {
    if (!out)
        return kPointer;
    *out = nullptr;
    const bool found = (detail::answerAlongChain<Interfaces>(static_cast<Interfaces*>(self), iid, out) || ...);
    if (!found)
        return kNoInterface;
    static_cast<IUnknown*>(*out)->AddRef();
    return kOk;
}

// The base of every component class: implements IUnknown for Interfaces... with an atomic
// reference count, keeps its library loaded while it lives, and remembers the thread that
// created it (apartment threading: every method runs through guard(), which refuses a call
// from another thread with kWrongThread). Create one with makeObject; the destructor is not
// public, since only the last Release destroys an object.
template <class... Interfaces>
class Object : public Interfaces... {
public:
    Status QueryInterface(const Guid& iid, void** object) override {
        return queryInterfaceOf<Interfaces...>(this, iid, object);
    }
    // Relaxed: a reference is only ever added through one the caller already holds, so the
    // object cannot go away meanwhile and nothing else needs ordering.
    std::uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // acq_rel: release orders this thread's use of the object before the count drops;
    // acquire lets the thread that drops it to zero see every other thread's use before delete.
    std::uint32_t Release() override {
        const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

protected:
    Object() noexcept { detail::lockModule(); }
    virtual ~Object() { detail::unlockModule(); }

    bool onOwnerThread() const noexcept { return std::this_thread::get_id() == owner_; }

    // Wrap every method body: checks the calling thread, then runs `work` at the boundary
    // (see callAtBoundary), reporting failures against the object's first interface.
    template <class Work>
    Status guard(Work&& work) noexcept {
        using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        if (!onOwnerThread())
            return detail::reportWrongThread(iidOf<First>());
        return callAtBoundary(iidOf<First>(), std::forward<Work>(work));
    }

private:
    // Starts at one: the reference makeObject hands out.
    std::atomic<std::uint32_t> refs_{1};
    const std::thread::id owner_ = std::this_thread::get_id();
};

// Creates an object of a component class and returns the one reference to it. Throws what the
// constructor throws (a ComError, for a class whose creation can fail).
template <class T, class... Args>
ComPtr<T> makeObject(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace pubs::com
