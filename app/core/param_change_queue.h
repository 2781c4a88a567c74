#pragma once
// Parameter changes on their way to the thread that processes a plug-in.
//
// Threading contract
// - push: any thread, any number at once (the user interface, a plug-in's
//   own editor calling back, the audio thread turning automation or MIDI
//   controllers into changes). It never waits and never allocates.
// - drain: one consumer at a time (the processing thread once per block, or
//   another thread standing in for it while the plug-in is not processing);
//   callers serialise consumers, as the holder's lock of a plug-in does. It
//   never waits for a producer and never allocates.
// - Memory is allocated once, at construction.
//
// Order: changes come out in the order they were pushed (for pushes from
// different threads at the same moment, in some order the queue picked).
// Nothing is merged unless the ordered part fills up.
//
// Full: when the ordered part has no free cell, a change goes to a fixed
// table with one slot per parameter id that holds only the latest value.
// Until that table has been handed out, later changes go there too, so a
// parameter never goes back to an older value. A drain hands out the table
// after every ordered change queued before it; during such a burst the
// intermediate values of a parameter may be replaced by later ones (its
// latest value may come out twice), and the order between different
// parameters waiting in the table is not kept. A change is refused (push
// returns false) only when the ordered part is full and the table has no slot
// left for a new id: more distinct ids than the table was made for.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora {

struct ParamChange {
    std::uint32_t id = 0;
    double value = 0.0;

    bool operator==(const ParamChange&) const = default;
};

class ParamChangeQueue {
public:
    // Far more changes than a block of automation and a busy editor make
    // between two blocks.
    static constexpr std::size_t kDefaultCapacity = 16384;
    // More parameters than nearly any plug-in has.
    static constexpr std::size_t kDefaultLatestValueIds = 4096;

    // Both sizes are rounded up to a power of two (at least 2).
    explicit ParamChangeQueue(std::size_t capacity = kDefaultCapacity,
                              std::size_t latest_value_ids = kDefaultLatestValueIds)
        : cells_(std::make_unique<Cell[]>(power_of_two_at_least(capacity))),
          cell_mask_(power_of_two_at_least(capacity) - 1),
          slots_(std::make_unique<Slot[]>(power_of_two_at_least(latest_value_ids))),
          slot_mask_(power_of_two_at_least(latest_value_ids) - 1) {
        for (std::size_t i = 0; i <= cell_mask_; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }

    ParamChangeQueue(const ParamChangeQueue&) = delete;
    ParamChangeQueue& operator=(const ParamChangeQueue&) = delete;

    // Cells of the ordered part.
    std::size_t capacity() const noexcept { return cell_mask_ + 1; }
    // Parameter ids the latest-value table can hold.
    std::size_t latest_value_ids() const noexcept { return slot_mask_ + 1; }
    // The most changes one drain hands out.
    std::size_t most_per_drain() const noexcept { return capacity() + latest_value_ids(); }

    // From any thread. False only when the change could be kept neither in
    // order nor as its parameter's latest value.
    bool push(std::uint32_t id, double value) noexcept {
        if (waiting_slots_.load() == 0 && push_ordered(ParamChange{id, value})) return true;
        return push_latest(id, value);
    }

    // Hands every change that is ready to `take(const ParamChange&)`, in
    // order, and returns how many there were. Stops after one capacity's
    // worth of ordered changes, so producers that keep pushing cannot hold
    // the consumer here. A change whose producer is still writing it waits
    // for the next drain, and so do the changes behind it.
    template <class Take>
    std::size_t drain(Take&& take) {
        std::size_t count = 0;
        ParamChange change;
        while (count < capacity() && pop_ordered(change)) {
            take(change);
            ++count;
        }
        if (waiting_slots_.load() == 0) return count;
        const std::size_t taken_up_to = dequeue_position_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i <= slot_mask_; ++i) {
            if (take_latest(slots_[i], taken_up_to, change)) {
                take(change);
                ++count;
            }
        }
        return count;
    }

    // Drops every change that is ready; for the consumer (a state replacing
    // every value, say).
    void discard() noexcept {
        drain([](const ParamChange&) {});
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        ParamChange change;
    };

    // One parameter's latest value while the ordered part was full.
    struct Slot {
        std::atomic<std::uint64_t> key{0};  // the id + 1; 0 while free
        std::atomic<double> value{0.0};
        // The ordered part's enqueue position when the value was written:
        // the ordered changes before it go out first.
        std::atomic<std::size_t> after{0};
        std::atomic<bool> waiting{false};
    };
    static_assert(std::atomic<double>::is_always_lock_free);

    static constexpr std::size_t power_of_two_at_least(std::size_t wanted) {
        std::size_t size = 2;
        while (size < wanted) size <<= 1;
        return size;
    }

    // A bounded multi-producer ring whose cells carry sequence numbers.
    bool push_ordered(const ParamChange& change) noexcept {
        std::size_t position = enqueue_position_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells_[position & cell_mask_];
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
        cell->change = change;
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    bool pop_ordered(ParamChange& out) noexcept {
        const std::size_t position = dequeue_position_.load(std::memory_order_relaxed);
        Cell& cell = cells_[position & cell_mask_];
        if (cell.sequence.load(std::memory_order_acquire) != position + 1) return false;  // empty or still written
        out = cell.change;
        cell.sequence.store(position + cell_mask_ + 1, std::memory_order_release);
        dequeue_position_.store(position + 1, std::memory_order_relaxed);
        return true;
    }

    // `waiting_slots_` counts a slot's wait before the slot shows it and
    // stops counting it only after the consumer took it, so while any value
    // waits the count is above 0 and pushes keep to the table.
    bool push_latest(std::uint32_t id, double value) noexcept {
        waiting_slots_.fetch_add(1);
        Slot* slot = slot_for(id);
        if (!slot) {
            waiting_slots_.fetch_sub(1);
            return false;
        }
        raise_to(slot->after, enqueue_position_.load());
        slot->value.store(value, std::memory_order_release);
        if (slot->waiting.exchange(true)) waiting_slots_.fetch_sub(1);  // already counted
        return true;
    }

    // The consumer's side of a slot: its value, once every ordered change
    // queued before the value has been handed out.
    bool take_latest(Slot& slot, std::size_t taken_up_to, ParamChange& out) noexcept {
        if (!slot.waiting.load() || slot.after.load() > taken_up_to) return false;
        // An exchange, not a store: it reads the producer's mark, so the
        // value it marked is the one loaded below (or a newer one).
        slot.waiting.exchange(false);
        out.value = slot.value.load(std::memory_order_acquire);
        out.id = static_cast<std::uint32_t>(slot.key.load(std::memory_order_relaxed) - 1);
        // A value written since came after ordered changes not handed out
        // yet: it waits for them. The slot keeps the newest value throughout.
        if (slot.after.load() > taken_up_to) {
            if (slot.waiting.exchange(true)) waiting_slots_.fetch_sub(1);
            return false;
        }
        waiting_slots_.fetch_sub(1);
        return true;
    }

    // The slot of `id`, claimed on first use; null when every slot holds
    // another id.
    Slot* slot_for(std::uint32_t id) noexcept {
        const std::uint64_t key = std::uint64_t{id} + 1;
        std::size_t index = (std::size_t{id} * 0x9E3779B97F4A7C15ull) >> 32;
        for (std::size_t probes = 0; probes <= slot_mask_; ++probes, ++index) {
            Slot& slot = slots_[index & slot_mask_];
            std::uint64_t held = slot.key.load(std::memory_order_acquire);
            if (held == 0 && slot.key.compare_exchange_strong(held, key, std::memory_order_acq_rel)) return &slot;
            if (held == key) return &slot;
        }
        return nullptr;
    }

    static void raise_to(std::atomic<std::size_t>& target, std::size_t value) noexcept {
        std::size_t now = target.load();
        while (now < value && !target.compare_exchange_weak(now, value)) {}
    }

    std::unique_ptr<Cell[]> cells_;
    std::size_t cell_mask_ = 0;
    std::unique_ptr<Slot[]> slots_;
    std::size_t slot_mask_ = 0;
    // Producers and the consumer each touch their own position; keeping them
    // on separate cache lines stops them from slowing each other down.
    alignas(64) std::atomic<std::size_t> enqueue_position_{0};
    alignas(64) std::atomic<std::size_t> dequeue_position_{0};
    alignas(64) std::atomic<std::int64_t> waiting_slots_{0};
};

}  // namespace velmora
