/*
 * Collects error texts reported by the device layer in one process-wide queue until the UI thread
 * takes them out and logs them. A text that finds no slot leaves only a count behind, which the
 * next take turns into a closing note.
 */
#include "app/live/audio_device_errors.h"

#include <atomic>
#include <cstddef>

#include "app/core/logging.h"
#include "app/core/text_queue.h"

namespace velmora {

namespace {

// The device layer's callbacks know no engine, so its texts share one queue.
struct DeviceErrorQueue {
    TextQueue texts;
    std::atomic<std::size_t> dropped{0};
};

DeviceErrorQueue& device_error_queue() {
    static DeviceErrorQueue queue;
    return queue;
}

}  // namespace

void queue_audio_device_error(std::string_view text) noexcept {
    DeviceErrorQueue& queue = device_error_queue();
    if (!queue.texts.push(text)) queue.dropped.fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::string> take_audio_device_errors() {
    DeviceErrorQueue& queue = device_error_queue();
    std::vector<std::string> texts;
    while (const auto entry = queue.texts.pop()) texts.emplace_back(entry->text());
    // Reading and clearing in one step keeps a drop counted by another thread at this moment for
    // the next call. With 3 drops the last text reads "3 further device errors were dropped".
    const std::size_t dropped = queue.dropped.exchange(0, std::memory_order_relaxed);
    if (dropped > 0) texts.push_back(std::to_string(dropped) + " further device errors were dropped");
    return texts;
}

void log_audio_device_errors() {
    for (const std::string& text : take_audio_device_errors()) log_target(kLogDawApp)->error("audio error: {}", text);
}

}  // namespace velmora
