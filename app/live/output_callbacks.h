#pragma once
// The output stream's callbacks, one per device sample format, which the
// device layer calls on its real-time thread with the stream's env and the
// device buffer to fill (interleaved, env.channels channels; its size is the
// block's length in samples).
//
// Each block is mixed, passed through the master stage, faded in after a
// start, limited to -1..1, metered and converted to the device's format. The
// callback times itself against the block's real duration: an overrun makes
// the next block silent when safe_underruns is on, and asks for a device
// buffer twice as large (up to 8192 frames) when adaptive_buffer is on.
// Nothing here waits for a lock, allocates or logs once the env is prepared
// (output_callback_env.h).

#include <cstdint>
#include <span>
#include <string_view>

#include "app/live/output_callback_env.h"

namespace velmora {

// The largest device buffer, in frames, that an overrun asks for.
inline constexpr std::uint32_t kLargestBufferRequest = 8192;

void float_output_callback(OutputCallbackEnv& env, std::span<float> device);
void int16_output_callback(OutputCallbackEnv& env, std::span<std::int16_t> device);
void uint16_output_callback(OutputCallbackEnv& env, std::span<std::uint16_t> device);

// The stream error callbacks: the text waits in the engine's queue for the UI
// thread (stream_errors.h). Float and signed 16-bit streams log it; unsigned
// 16-bit streams write it to standard error.
void float_output_error(OutputCallbackEnv& env, std::string_view text);
void int16_output_error(OutputCallbackEnv& env, std::string_view text);
void uint16_output_error(OutputCallbackEnv& env, std::string_view text);

}  // namespace velmora
