#pragma once
// A lock taken and held by another thread, for testing what the audio side
// does with a busy lock.

#include <future>
#include <thread>

#include "app/core/locked.h"

namespace velmora::testing {

// Holds a lock on another thread (a thread may not try a mutex it owns)
// until the holder is destroyed.
template <class T>
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(Locked<T>& locked) {
        std::promise<void> taken;
        auto taken_future = taken.get_future();
        holder_ = std::thread([&locked, &taken, released = release_.get_future()]() mutable {
            auto guard = locked.lock();
            taken.set_value();
            released.wait();
        });
        taken_future.wait();
    }
    ~LockHeldElsewhere() {
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> release_;
    std::thread holder_;
};

}  // namespace velmora::testing
