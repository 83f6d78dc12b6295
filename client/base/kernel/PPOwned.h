#pragma once
// Sole owner of a Qt object that may also go by itself: a window closed with
// Qt::WA_DeleteOnClose, a widget destroyed with its parent. The owner destroys the object when
// it goes or is reset, only while the object still exists; an object gone by itself is simply
// forgotten. Not copyable; the object is handed on with release().
#include <QPointer>

#include <type_traits>

template <typename T> class PPOwned {
public:
    PPOwned() = default;
    explicit PPOwned(T* object) : object_(object) {}
    ~PPOwned() { reset(); }
    PPOwned(const PPOwned&) = delete;
    PPOwned& operator=(const PPOwned&) = delete;

    // Destroys the object held (when it still exists) and holds the one given.
    void reset(T* object = nullptr) {
        static_assert(std::is_base_of_v<QObject, T>, "PPOwned holds Qt objects");
        T* old = object_.data();
        object_ = object;
        if (old != object)
            delete old;
    }
    // Gives the object up without destroying it.
    T* release() {
        T* object = object_.data();
        object_ = nullptr;
        return object;
    }
    T* get() const { return object_.data(); }
    T* operator->() const { return object_.data(); }
    explicit operator bool() const { return !object_.isNull(); }

private:
    QPointer<T> object_;
};
