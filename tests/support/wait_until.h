#pragma once
// Polling for what another thread (an audio device, a JACK server) brings
// about in its own time.

#include <chrono>
#include <functional>
#include <thread>

namespace velmora::testing {

// True as soon as `done` holds; false when it still does not after `limit`.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace velmora::testing
