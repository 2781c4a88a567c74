#pragma once
// Errors that audio device streams report. The device layer may report them
// on its real-time thread, where nothing may be logged, so their texts wait
// in the engine's queue until the UI thread takes and logs them.

#include <cstdint>
#include <string_view>

#include "app/core/text_queue.h"

namespace velmora {

// Where a queued error's text goes: the log (error level, target
// velmora_app::daw_app_impl), or standard error straight, outside the log.
enum class StreamErrorSink : std::uint8_t { Log = 0, StandardError = 1 };

// Queues the text without waiting or allocating; a full queue drops it.
void queue_stream_error(TextQueue& queue, StreamErrorSink sink, std::string_view text);

// The UI thread's step: writes every queued error as "audio error: {text}"
// to its sink, oldest first.
void log_stream_errors(TextQueue& queue);

}  // namespace velmora
