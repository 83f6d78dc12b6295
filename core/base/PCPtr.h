#pragma once
// Single-owner pointer: destroying it, or giving it another object, destroys what it holds.
// Neither copied nor shared; it can be moved out of a function that built the object.
#include <memory>
#include <utility>

template <typename T> class PCPtr {
public:
    PCPtr(T* p = nullptr) : p_(p) {}

    PCPtr(const PCPtr&) = delete;
    PCPtr& operator=(const PCPtr&) = delete;
    PCPtr(PCPtr&& o) noexcept = default;
    PCPtr& operator=(PCPtr&& o) noexcept {
        if (this != &o)
            p_ = std::move(o.p_);
        return *this;
    }

    // Holds the new object before the old one is destroyed; assigning the object already held
    // keeps it alive.
    T* operator=(T* p) {
        if (p != p_.get())
            p_.reset(p);
        return p_.get();
    }

    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    T* Ptr() const { return p_.get(); }

private:
    std::unique_ptr<T> p_;
};

// A single owner of an object made on first use: for lists that most owners never fill (a
// result's values and messages), where making an empty object costs more than the work around it.
template <typename T> class PCLazyPtr {
public:
    PCLazyPtr() = default;
    PCLazyPtr(const PCLazyPtr&) = delete;
    PCLazyPtr& operator=(const PCLazyPtr&) = delete;

    T* operator->() const { return Ptr(); }
    T& operator*() const { return *Ptr(); }
    T* Ptr() const {
        if (!held_.Ptr())
            held_ = new T;
        return held_.Ptr();
    }
    // Destroys the held object first.
    T* operator=(T* p) { return held_ = p; }
    // The object when it has been made; never makes it.
    T* made() const { return held_.Ptr(); }

private:
    mutable PCPtr<T> held_;
};

// A single owner whose deleter comes from the code that made the object, so the owner's own code
// needs no more of the type than its name: for members whose class is completed in a module
// layered above the owner's (the enterprise's invoker and facade, the connection's services).
template <typename T> using PCOwnedPtr = std::unique_ptr<T, void (*)(T*)>;

// Takes over what a unique pointer holds, with the deleter of the type known here.
template <typename T, typename Made> PCOwnedPtr<T> makeOwnedPtr(std::unique_ptr<Made> made) {
    return PCOwnedPtr<T>(made.release(), [](T* object) { delete object; });
}
