#include "app/live/audio_device_errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "app/core/logging.h"

namespace velmora {

namespace {

constexpr std::size_t kSlots = 16;
constexpr std::size_t kTextBytes = 256;

struct ErrorSlot {
    std::array<char, kTextBytes> text{};
    std::size_t length = 0;
};

struct ErrorQueue {
    std::mutex mutex;
    std::array<ErrorSlot, kSlots> slots;
    std::size_t used = 0;
    std::atomic<std::size_t> dropped{0};
};

ErrorQueue& error_queue() {
    static ErrorQueue queue;
    return queue;
}

}  // namespace

void queue_audio_device_error(std::string_view text) noexcept {
    ErrorQueue& queue = error_queue();
    std::unique_lock lock(queue.mutex, std::try_to_lock);
    if (!lock.owns_lock() || queue.used == kSlots) {
        queue.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ErrorSlot& slot = queue.slots[queue.used++];
    slot.length = std::min(text.size(), kTextBytes);
    std::copy_n(text.data(), slot.length, slot.text.data());
}

std::vector<std::string> take_audio_device_errors() {
    ErrorQueue& queue = error_queue();
    std::vector<std::string> texts;
    {
        std::lock_guard lock(queue.mutex);
        for (std::size_t i = 0; i < queue.used; ++i) texts.emplace_back(queue.slots[i].text.data(), queue.slots[i].length);
        queue.used = 0;
    }
    const std::size_t dropped = queue.dropped.exchange(0, std::memory_order_relaxed);
    if (dropped > 0) texts.push_back(std::to_string(dropped) + " further device errors were dropped");
    return texts;
}

void log_audio_device_errors() {
    for (const std::string& text : take_audio_device_errors()) log_target(kLogDawApp)->error("audio error: {}", text);
}

}  // namespace velmora
