#pragma once
// A value behind its own mutex. The UI thread takes it blocking; the audio
// thread only tries, and falls back when the lock is busy.

#include <mutex>
#include <optional>
#include <utility>

namespace velmora {

template <class T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}

    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(value_);
    }

    // Runs f only when the lock is free at once; none otherwise.
    template <class F>
    auto try_with(F&& f) -> std::optional<decltype(f(std::declval<T&>()))> {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return f(value_);
    }

    T get() {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    std::mutex mutex_;
    T value_{};
};

}  // namespace velmora
