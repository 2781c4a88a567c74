/*
 * Tags each queued error with its sink as one byte, then empties the queue and writes each text
 * where its tag says.
 */
#include "app/live/stream_errors.h"

#include <cstdio>

#include "app/core/logging.h"

namespace velmora {

void queue_stream_error(TextQueue& queue, StreamErrorSink sink, std::string_view text) {
    (void)queue.push(text, static_cast<std::uint8_t>(sink));
}

void log_stream_errors(TextQueue& queue) {
    while (const std::optional<TextQueue::Entry> error = queue.pop()) {
        const std::string_view text = error->text();
        // Any other tag goes to the log.
        if (error->tag == static_cast<std::uint8_t>(StreamErrorSink::StandardError)) {
            // The length bounds the print, as a string_view need not end in a null.
            std::fprintf(stderr, "audio error: %.*s\n", static_cast<int>(text.size()), text.data());
        } else {
            log_target(kLogDawApp)->error("audio error: {}", text);
        }
    }
}

}  // namespace velmora
