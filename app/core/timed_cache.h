#pragma once
// A value read again at most once per period. Some lists are costly to read
// (listing audio devices or MIDI ports opens clients and probes hardware) yet are asked
// for every frame; they are served from here in between.

#include <chrono>
#include <optional>
#include <utility>

namespace velmora {

template <class T>
class TimedCache {
public:
    explicit TimedCache(std::chrono::steady_clock::duration period = std::chrono::seconds(1)) : period_(period) {}

    // The kept value while it is younger than the period at `now`, else
    // `read()`.
    template <class Read>
    const T& get(std::chrono::steady_clock::time_point now, Read&& read) {
        if (!value_ || now - read_at_ >= period_) {
            value_.emplace(read());
            read_at_ = now;
        }
        return *value_;
    }

private:
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point read_at_{};
    std::optional<T> value_;
};

}  // namespace velmora
