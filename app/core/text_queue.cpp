#include "app/core/text_queue.h"

#include <algorithm>

namespace velmora {

namespace {

static_assert((TextQueue::kSlots & (TextQueue::kSlots - 1)) == 0, "the slot index is a mask of the position");
constexpr std::size_t kSlotMask = TextQueue::kSlots - 1;

// The longest prefix of at most `limit` bytes that ends between characters.
std::size_t whole_characters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t size = limit;
    // Continuation bytes look like 10xxxxxx: step back to the character's start.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return size;
}

// The distance of a slot's sequence from a position, as a signed number
// (positions wrap around the size type).
std::ptrdiff_t distance(std::size_t sequence, std::size_t position) {
    return static_cast<std::ptrdiff_t>(sequence - position);
}

}  // namespace

TextQueue::TextQueue() {
    for (std::size_t i = 0; i < kSlots; ++i) slots_[i].sequence.store(i, std::memory_order_relaxed);
}

bool TextQueue::push(std::string_view text, std::uint8_t tag) noexcept {
    std::size_t position = write_position_.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &slots_[position & kSlotMask];
        const std::ptrdiff_t ahead = distance(slot->sequence.load(std::memory_order_acquire), position);
        if (ahead == 0) {
            if (write_position_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
        } else if (ahead < 0) {
            return false;  // the reader has not taken this slot's last text yet: full
        } else {
            position = write_position_.load(std::memory_order_relaxed);
        }
    }
    Entry& entry = slot->entry;
    entry.size = whole_characters(text, kTextBytes);
    std::copy_n(text.data(), entry.size, entry.bytes.data());
    entry.tag = tag;
    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

std::optional<TextQueue::Entry> TextQueue::pop() noexcept {
    const std::size_t position = read_position_.load(std::memory_order_relaxed);
    Slot& slot = slots_[position & kSlotMask];
    if (distance(slot.sequence.load(std::memory_order_acquire), position + 1) != 0) return std::nullopt;
    read_position_.store(position + 1, std::memory_order_relaxed);
    Entry entry = slot.entry;
    // The slot's next writer comes one lap later.
    slot.sequence.store(position + kSlots, std::memory_order_release);
    return entry;
}

}  // namespace velmora
