#pragma once
// Settings of the built-in sample player QuillSynth: its samples, how a note
// picks among them, and its envelope, modulation and glide.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/json_fwd.h"

namespace velmora {

enum class QuillSynthMode { Random, Layer, Sequential, Morph, Reorder };

std::span<const std::string_view> variant_names(QuillSynthMode);

struct QuillSynthSample {
    std::string path;  // may be relative to the project folder in a file
    std::string name;
    std::uint8_t root_note = 60;
    float gain = 1.0f;
    float pan = 0.0f;    // -1..1
    float start = 0.0f;  // fraction of the sample's length
    float end = 1.0f;
    std::array<std::uint8_t, 3> color{};  // red, green, blue

    bool operator==(const QuillSynthSample&) const = default;
};

struct QuillSynthState {
    std::optional<std::string> folder;
    std::vector<QuillSynthSample> samples;
    QuillSynthMode mode = QuillSynthMode::Random;
    float morph = 0.0f;
    float reorder = 0.0f;
    float gain = 1.0f;
    float attack = 0.005f;  // seconds
    float decay = 0.12f;
    float sustain = 0.75f;
    float release = 0.25f;
    float vibrato_rate = 5.0f;   // Hz
    float vibrato_depth = 0.0f;  // semitones
    float tremolo_rate = 5.0f;
    float tremolo_depth = 0.0f;
    float reverb_mix = 0.1f;
    float pitch_bend_range = 2.0f;  // semitones
    float portamento_ms = 0.0f;
    bool legato = false;

    bool operator==(const QuillSynthState&) const = default;
};

inline QuillSynthState default_quillsynth_state() { return {}; }
inline QuillSynthState clone_quillsynth_state(const QuillSynthState& state) { return state; }
inline QuillSynthSample clone_quillsynth_sample(const QuillSynthSample& sample) { return sample; }

void write_json(json::Writer& w, const QuillSynthSample& sample);
bool read_json(json::Reader& r, QuillSynthSample& sample);
void write_json(json::Writer& w, const QuillSynthState& state);
bool read_json(json::Reader& r, QuillSynthState& state);

}  // namespace velmora
