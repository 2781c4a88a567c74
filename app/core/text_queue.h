#pragma once
// A fixed number of short texts that any thread may queue without
// allocating, locking or waiting (a real-time thread among them), for one
// other thread to take out in the order they came. All the room is made
// with the queue.
//
// The slots follow the bounded multi-producer queue with one sequence
// number per slot: a writer claims a slot by moving the write position on,
// fills it, then publishes it through the slot's sequence; the reader takes
// only published slots and hands them back the same way.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

class TextQueue {
public:
    static constexpr std::size_t kSlots = 32;  // a power of two
    static constexpr std::size_t kTextBytes = 240;

    struct Entry {
        std::array<char, kTextBytes> bytes{};
        std::size_t size = 0;
        std::uint8_t tag = 0;  // what the reader is to do with the text

        std::string_view text() const { return {bytes.data(), size}; }
    };

    TextQueue();
    TextQueue(const TextQueue&) = delete;
    TextQueue& operator=(const TextQueue&) = delete;

    // Copies the text, cut to kTextBytes without splitting a UTF-8
    // character, with its tag. False when every slot is taken: the text is
    // dropped, and nothing waits.
    bool push(std::string_view text, std::uint8_t tag = 0) noexcept;

    // The oldest text; none when the queue is empty. One reader at a time.
    std::optional<Entry> pop() noexcept;

private:
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        Entry entry;
    };
    std::array<Slot, kSlots> slots_;
    std::atomic<std::size_t> write_position_{0};
    std::atomic<std::size_t> read_position_{0};
};

}  // namespace velmora
