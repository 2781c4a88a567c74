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
    // Holds the lock for as long as it lives.
    class Guard {
    public:
        Guard(std::unique_lock<std::mutex> lock, T& value) : lock_(std::move(lock)), value_(&value) {}
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}

    Guard lock() { return Guard(std::unique_lock(mutex_), value_); }

    // The lock when it is free at once; none when another thread holds it.
    std::optional<Guard> try_lock() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return std::nullopt;
        return Guard(std::move(lock), value_);
    }

    template <class F>
    auto with(F&& f) {
        std::lock_guard lock(mutex_);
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
