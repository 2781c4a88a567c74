#pragma once
// The sampler's amplitude envelope: a rising attack ramp, a falling decay
// ramp, the flat sustain level and a falling release ramp. Voices compute
// it one segment's run of frames at a time, in loops the compiler
// vectorises, with the arithmetic of a single frame: a run's levels are the
// levels of its frames taken one by one, bit for bit.

#include <cstddef>
#include <cstdint>

#include "app/model/quillsynth_state.h"

namespace velmora {

// A frame at or below this level is silent: it adds nothing and does not
// move the voice's read position.
inline constexpr float kSilentLevel = 0.0001f;

// The state's times (seconds, each at least 0.0001, which keeps the
// divisions finite) and sustain level (clamped to 0..1), held in locals by
// the loops since their writes to the output might otherwise alias the state.
struct EnvelopeShape {
    float attack;
    float decay;
    float sustain;
    float release;
};

EnvelopeShape envelope_shape(const QuillSynthState& state);

// Seconds after an event `elapsed` samples ago; exact as a float of a
// 64-bit count wherever the count fits a double's 53 bits.
inline float elapsed_seconds(double elapsed, float rate) { return static_cast<float>(elapsed) / rate; }

// The ramps at `seconds` into their segment. Each holds its own range, so
// only the lower clamp is left: 0 <= seconds < attack gives a rise within
// 0..1, and a fall from 1 never passes 1.
inline float attack_level(const EnvelopeShape& shape, float seconds) { return seconds / shape.attack; }
inline float decay_level(const EnvelopeShape& shape, float seconds) {
    const float level = 1.0f - (1.0f - shape.sustain) * (seconds - shape.attack) / shape.decay;
    return level > 0.0f ? level : 0.0f;
}
inline float release_ramp(const EnvelopeShape& shape, float release_level, float seconds_since_release) {
    const float fall = 1.0f - seconds_since_release / shape.release;
    return (fall > 0.0f ? fall : 0.0f) * release_level;
}

// Attack-decay-sustain level `seconds` after the note-on.
float envelope_at(const EnvelopeShape& shape, float seconds);

enum class EnvelopeSegment { Attack, Decay, Sustain, Release };

// The segment of a held voice `elapsed` samples after its note-on.
EnvelopeSegment held_segment(const EnvelopeShape& shape, float rate, std::uint64_t elapsed);

// How many of the `limit` frames from `elapsed` on stay in `segment`, the
// held segment that frame `elapsed` is in. Time only grows, so the frames
// of a segment are one stretch.
std::uint64_t held_segment_frames(const EnvelopeShape& shape, float rate, EnvelopeSegment segment,
                                  std::uint64_t elapsed, std::uint64_t limit);

// The level of every frame of `segment` when they all have the same one:
// the sustain, and a decay to a sustain of 1.
struct FlatLevel {
    bool flat;
    float level;
};
FlatLevel flat_level(const EnvelopeShape& shape, EnvelopeSegment segment);

// Whether the segment's level never rises, so that once a frame is silent
// every later frame of the segment is too.
inline bool falls(EnvelopeSegment segment) { return segment != EnvelopeSegment::Attack; }

// `levels[k]` := the level of the frame `elapsed` + k samples after the
// segment's event (the note-on; the note-off for the release, whose ramp
// starts at `release_level`), for k < count.
void segment_levels(const EnvelopeShape& shape, float rate, float release_level, EnvelopeSegment segment,
                    std::uint64_t elapsed, std::size_t count, float* levels);

}  // namespace velmora
