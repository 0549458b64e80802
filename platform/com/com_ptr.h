#pragma once

#include "platform/com/unknown.h"

#include <QMetaType>

#include <cstddef>
#include <utility>

namespace pubs::com {

// Holds one reference to a component object: copying adds a reference, destruction releases
// it. Constructing from a raw pointer adds a reference (the pointer is borrowed); adopt() takes
// over a reference the caller already owns, as an out-argument hands it.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    explicit ComPtr(T* object) noexcept : object_(object) { addRef(); }
    ComPtr(const ComPtr& other) noexcept : object_(other.object_) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ComPtr(const ComPtr<U>& other) noexcept : object_(other.get()) { addRef(); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ComPtr(ComPtr<U>&& other) noexcept : object_(other.detach()) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    static ComPtr adopt(T* object) noexcept {
        ComPtr result;
        result.object_ = object;
        return result;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    void reset() noexcept {
        if (object_)
            std::exchange(object_, nullptr)->Release();
    }
    // Gives up the reference without releasing it, to hand it out through an out-argument.
    [[nodiscard]] T* detach() noexcept { return std::exchange(object_, nullptr); }
    // For an out-argument: releases what is held and lends the slot the callee fills.
    T** put() noexcept {
        reset();
        return &object_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }

    // Asks the object for another of its interfaces; empty when it has none.
    template <class U>
    ComPtr<U> as() const noexcept {
        ComPtr<U> result;
        if (object_)
            object_->QueryInterface(iidOf<U>(), result.putVoid());
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.object_ == b.object_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return !a.object_; }

private:
    void addRef() noexcept {
        if (object_)
            object_->AddRef();
    }

    T* object_ = nullptr;
};

}  // namespace pubs::com

Q_DECLARE_METATYPE(pubs::com::ComPtr<pubs::com::IUnknown>)
