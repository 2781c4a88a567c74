#pragma once
// A ring of audio samples from one producer thread to one consumer thread,
// without locks or allocation after construction: a real-time thread hands
// whole blocks to a normal thread. Unlike SpscRing it is sized at run time
// (by rate and channels) and moves many samples per call.

#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <span>

namespace velmora {

class SampleRing {
public:
    // Room for at least `capacity` samples (rounded up to a power of two).
    explicit SampleRing(std::size_t capacity)
        : capacity_(std::bit_ceil(capacity < 1 ? std::size_t{1} : capacity)),
          slots_(std::make_unique<float[]>(capacity_)) {}

    std::size_t capacity() const { return capacity_; }

    // Producer side: `count` samples, the i-th being `sample(i)`, all of them
    // or (when they do not fit) none, so a block is never cut in two.
    template <class Sample>
    bool push(std::size_t count, Sample&& sample) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (capacity_ - (tail - head_.load(std::memory_order_acquire)) < count) return false;
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = 0; i < count; ++i) slots_[(tail + i) & mask] = sample(i);
        tail_.store(tail + count, std::memory_order_release);
        return true;
    }

    bool push(std::span<const float> samples) {
        return push(samples.size(), [&](std::size_t i) { return samples[i]; });
    }

    // Consumer side: moves up to out.size() samples into `out`, oldest
    // first; the count moved.
    std::size_t pop(std::span<float> out) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t available = tail_.load(std::memory_order_acquire) - head;
        const std::size_t count = available < out.size() ? available : out.size();
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = 0; i < count; ++i) out[i] = slots_[(head + i) & mask];
        head_.store(head + count, std::memory_order_release);
        return count;
    }

private:
    std::size_t capacity_;
    std::unique_ptr<float[]> slots_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace velmora
