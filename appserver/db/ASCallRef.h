#pragma once
// A callable borrowed for the length of one call: neither copied nor allocated, unlike a
// std::function, whose captures beyond two pointers go to the heap. Only for parameters: the
// callable it refers to must outlive the call.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <typename Signature> class ASCallRef;

template <typename R, typename... Args> class ASCallRef<R(Args...)> {
public:
    ASCallRef() = default;
    ASCallRef(std::nullptr_t) {}
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ASCallRef> &&
                                                      std::is_invocable_r_v<R, F&, Args...>>>
    ASCallRef(F&& callable)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }
    explicit operator bool() const { return call_ != nullptr; }

private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};
