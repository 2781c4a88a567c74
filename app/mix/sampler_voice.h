#pragma once
// The built-in sampler's run-time state of one track: its sounding voices and
// the counters of the modes that choose samples.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

inline constexpr std::size_t kMaxSamplerVoices = 32;

struct SamplerVoice {
    std::optional<std::uint64_t> release;  // absolute sample of the note-off; none while held
    std::size_t sample_index = 0;
    double position = 0.0;  // read position in frames of the decoded sample
    double end = 0.0;
    double step = 0.0;      // read-position increment of the latest rendered frame
    // While the step holds still, the read position after n steps is
    // read_origin + n x step: the same whatever the block sizes, and free of
    // the rounding a running sum gathers.
    double read_origin = 0.0;
    std::uint64_t steps_from_origin = 0;
    std::uint64_t start_sample = 0;
    double pitch = 1.0;     // current pitch ratio
    double glide_step = 0.0;
    std::uint64_t glide_remaining = 0;
    float release_level = 1.0f;  // envelope level at the note-off
    float amplitude = 0.0f;
    float pan = 0.0f;
    std::uint8_t key = 0;
};

struct QuillSynthVoices {
    QuillSynthVoices() { voices.reserve(kMaxSamplerVoices); }

    std::vector<SamplerVoice> voices;  // oldest first
    std::uint64_t sequence_counter = 0;
    std::uint64_t random_state = 0x9e3779b97f4a7c15ull;
    bool has_last_note = false;
    std::uint8_t last_note = 21;
};

inline QuillSynthVoices new_sampler_voices() { return {}; }

}  // namespace velmora
