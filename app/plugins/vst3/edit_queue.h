#pragma once
// Parameter edits on their way to a VST3 processor. Any thread may report an
// edit (the plug-in's editor, the parameter panels, the audio thread turning
// control changes into edits); only the processing thread takes them, once
// per block. The queue never drops an edit because another thread happens to
// touch it at the same moment, and neither side ever waits: a bounded
// multi-producer ring whose cells carry sequence numbers, allocated once at
// construction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/plugins/vst3/abi.h"

namespace velmora::vst3 {

struct ParamEdit {
    ParamID id = 0;
    ParamValue value = 0.0;

    bool operator==(const ParamEdit&) const = default;
};

class EditQueue {
public:
    // Far more edits than a block of automation and a busy editor can make
    // between two blocks.
    static constexpr std::size_t kDefaultCapacity = 16384;

    // `capacity` is rounded up to a power of two (at least 2).
    explicit EditQueue(std::size_t capacity = kDefaultCapacity) {
        std::size_t size = 2;
        while (size < capacity) size <<= 1;
        mask_ = size - 1;
        cells_ = std::make_unique<Cell[]>(size);
        for (std::size_t i = 0; i < size; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    EditQueue(const EditQueue&) = delete;
    EditQueue& operator=(const EditQueue&) = delete;

    std::size_t capacity() const noexcept { return mask_ + 1; }

    // From any thread. False only when the queue is full; the edit is then
    // not queued.
    bool push(ParamID id, ParamValue value) noexcept {
        std::size_t position = enqueue_position_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells_[position & mask_];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
            if (lag == 0) {
                if (enqueue_position_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
            } else if (lag < 0) {
                return false;  // the consumer has not freed this cell yet: full
            } else {
                position = enqueue_position_.load(std::memory_order_relaxed);
            }
        }
        cell->edit = ParamEdit{id, value};
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    // The oldest published edit, for the one consuming thread. False when
    // none is ready; an edit whose producer is still writing it waits for
    // the next call, and so do the edits behind it.
    bool pop(ParamEdit& out) noexcept {
        std::size_t position = dequeue_position_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells_[position & mask_];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position + 1);
            if (lag == 0) {
                if (dequeue_position_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
            } else if (lag < 0) {
                return false;  // empty, or the next edit is not published yet
            } else {
                position = dequeue_position_.load(std::memory_order_relaxed);
            }
        }
        out = cell->edit;
        cell->sequence.store(position + mask_ + 1, std::memory_order_release);
        return true;
    }

    // Hands every ready edit to `take(ParamEdit)` in queue order and returns
    // how many there were. Stops after one capacity's worth, so producers
    // that keep pushing cannot hold the consumer here.
    template <class Take>
    std::size_t drain(Take&& take) {
        std::size_t count = 0;
        ParamEdit edit;
        while (count < capacity() && pop(edit)) {
            take(edit);
            ++count;
        }
        return count;
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        ParamEdit edit;
    };

    std::unique_ptr<Cell[]> cells_;
    std::size_t mask_ = 0;
    // Producers and the consumer each touch their own position; keeping them
    // on separate cache lines stops them from slowing each other down.
    alignas(64) std::atomic<std::size_t> enqueue_position_{0};
    alignas(64) std::atomic<std::size_t> dequeue_position_{0};
};

}  // namespace velmora::vst3
