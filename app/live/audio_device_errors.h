#pragma once
// Texts the audio device layer reports while its streams run. The system's
// error callback may run on the audio thread, where nothing may be logged or
// allocated: the text is copied into a fixed slot there, and the UI thread
// logs what was queued.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Any thread, never blocks or allocates. A text meeting full or busy slots
// is counted as dropped; a long text is cut.
void queue_audio_device_error(std::string_view text) noexcept;

// UI thread: the queued texts in order, then a note of how many were dropped
// since the last call, if any; the queue is empty afterwards.
std::vector<std::string> take_audio_device_errors();

// UI thread: each queued text as the error "audio error: {}" of the live
// playback's log target.
void log_audio_device_errors();

}  // namespace velmora
