#pragma once
// Single-owner pointer: destroying it, or giving it another object, destroys what it holds.
// Neither copied nor shared; it can be moved out of a function that built the object.
#include <utility>

template <typename T> class PCPtr {
public:
    PCPtr(T* p = nullptr) : m_p(p) {}
    ~PCPtr() { delete m_p; }

    PCPtr(const PCPtr&) = delete;
    PCPtr& operator=(const PCPtr&) = delete;
    PCPtr(PCPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    PCPtr& operator=(PCPtr&& o) noexcept {
        if (this != &o)
            *this = std::exchange(o.m_p, nullptr);
        return *this;
    }

    // Destroys the held object first; assigning the object already held keeps it alive.
    T* operator=(T* p) {
        if (p != m_p) {
            T* old = m_p;
            m_p = p;
            delete old;
        }
        return m_p;
    }

    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    T* Ptr() const { return m_p; }

private:
    T* m_p;
};
