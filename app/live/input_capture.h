#pragma once
// The input side of an audio take: what the input stream's callback shares
// with the take writer. The callback runs on the device's real-time thread,
// so it neither locks nor waits: while capture is armed it converts each
// block to float and pushes it whole into a preallocated ring; a block that
// finds no room is counted as lost, never waited for.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/core/sample_ring.h"
#include "app/live/audio_device_layer.h"

namespace velmora {

// How long the take writer may stall (a slow disk) before input is lost.
inline constexpr std::uint32_t kInputRingSeconds = 4;

struct AudioInputCapture {
    AudioInputCapture(std::uint32_t channels, std::uint32_t sample_rate);

    const std::uint32_t channels;  // at least 1
    SampleRing ring;
    // Raised once the take's file is ready, lowered when the recording stops.
    std::atomic<bool> armed{false};
    std::atomic<std::uint64_t> lost_frames{0};
};

// A signed 16-bit device sample as float: 32767 is 1.0, -32768 slightly
// below -1.0.
inline float int16_input_sample(std::int16_t sample) { return static_cast<float>(sample) / 32767.0f; }

// The input stream's callback for a device of that format (Float32 or
// Int16; the format decides how the bytes are read).
InputCallback capture_input_callback(std::shared_ptr<AudioInputCapture> capture, DeviceSampleFormat format);

}  // namespace velmora
