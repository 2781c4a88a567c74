#pragma once
// The interpolated read of a sampler voice whose pitch holds still: its n-th
// step since the read's origin reads the source at origin + n x step. Each
// frame's position comes from that product rather than from the one before,
// so the frames of a run are independent and the compiler vectorises them.

#include <cstddef>
#include <cstdint>

namespace velmora {

struct VoiceRead {
    const float* source = nullptr;  // interleaved frames
    std::uint64_t source_frames = 0;
    std::size_t source_channels = 1;
    double origin = 0.0;  // position of step 0
    double step = 0.0;    // frames of source per output frame; never negative
    double end = 0.0;     // the read ends at the first position at or past it
};

// Where a voice adds its frames: an interleaved buffer of `channels`, whose
// channel 0 takes the left gain and every other channel the right gain.
struct VoiceOutput {
    float* buffer = nullptr;
    std::size_t size = 0;  // in samples; writes past it are dropped
    std::size_t channels = 2;
    float left_gain = 1.0f;
    float right_gain = 1.0f;
};

inline double read_position(const VoiceRead& read, std::uint64_t steps) {
    return read.origin + static_cast<double>(steps) * read.step;
}

// How many of the `count` steps from step `first` on read before the end.
std::size_t steps_before_end(const VoiceRead& read, std::uint64_t first, std::size_t count);

// Adds `count` (at most INT_MAX) output frames from frame `frame` on, the
// k-th at level `amplitude` x `levels[k]`, reading at step `first` + k; each
// of these steps must lie before the read's end.
void add_voice_frames(const VoiceRead& read, const VoiceOutput& output, std::size_t frame, const float* levels,
                      float amplitude, std::uint64_t first, std::size_t count);

}  // namespace velmora
