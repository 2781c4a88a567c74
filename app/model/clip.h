#pragma once
// One clip on a track: a MIDI clip holding notes, or an audio clip playing a
// region of a file with its own gain, transposition, time factor and key.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/json_fwd.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

enum class AudioStretchMode { Stretch, StretchFormant, StretchNeutral, StretchVocal, Speed };

std::span<const std::string_view> variant_names(AudioStretchMode);

struct Clip {
    std::uint64_t id = 0;        // unique across all tracks of a project
    std::uint64_t track = 0;     // index of the holding track
    float start_beats = 0.0f;
    float length_beats = 0.0f;
    bool is_midi = false;
    std::vector<PianoRollNote> midi_notes;  // starts in project beats, not clip beats
    std::optional<float> midi_source_beats;  // loop length; none: the clip's length
    std::optional<std::uint64_t> link_id;   // shared by linked copies
    std::string name;
    std::optional<std::string> audio_path;
    std::optional<float> audio_source_beats;  // whole file at audio_bpm
    float audio_offset_beats = 0.0f;
    float audio_gain = 1.0f;
    float audio_pitch_semitones = 0.0f;
    AudioStretchMode audio_stretch_mode = AudioStretchMode::Stretch;
    float audio_time_mul = 1.0f;  // 2.0 = half speed; readers use at least 0.01
    std::optional<std::uint8_t> audio_key;         // target pitch class; none: the project's key
    bool audio_key_minor = false;
    std::optional<std::uint8_t> audio_key_source;  // key of the material; none: audio_key
    std::optional<float> audio_bpm;
    float audio_fine_pitch_cents = 0.0f;
    float audio_formant_scale = 1.0f;

    bool operator==(const Clip&) const = default;
};

// A MIDI clip whose source is its whole length; every other field takes its
// default.
Clip new_midi_clip(std::uint64_t id, std::uint64_t track, float start_beats, float length_beats, std::string name,
                   std::vector<PianoRollNote> notes);

void write_json(json::Writer& w, const Clip& clip);
bool read_json(json::Reader& r, Clip& clip);

}  // namespace velmora
