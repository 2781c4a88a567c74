/*
 * Ties the clip's fields to their JSON keys and builds new MIDI clips. One schema table drives
 * both reading and writing, so a change to a key or default there affects both directions. The
 * first five keys must be present in a file, while the remaining ones fall back to the default
 * given beside them.
 */
#include "app/model/clip.h"

#include <utility>

#include "app/model/json_record.h"
#include "app/model/note_json.h"

namespace velmora {

namespace {
// The names stand in the order of the AudioStretchMode enumerators. The array size is fixed, so a
// new enumerator needs its name at the same position and a larger count.
constexpr std::array<std::string_view, 5> kStretchModeNames = {"Stretch", "StretchFormant", "StretchNeutral",
                                                               "StretchVocal", "Speed"};

// A file that lacks audio_gain or audio_time_mul plays its clip as a new clip
// would (unity gain, normal speed), not silent at the slowest factor.
const auto kSchema = json::record<Clip>("Clip",
    json::required("id", &Clip::id),
    json::required("track", &Clip::track),
    json::required("start_beats", &Clip::start_beats),
    json::required("length_beats", &Clip::length_beats),
    json::required("is_midi", &Clip::is_midi),
    json::defaulted("midi_notes", &Clip::midi_notes, {}),
    json::defaulted("midi_source_beats", &Clip::midi_source_beats, std::nullopt),
    json::defaulted("link_id", &Clip::link_id, std::nullopt),
    json::defaulted("name", &Clip::name, ""),
    json::defaulted("audio_path", &Clip::audio_path, std::nullopt),
    json::defaulted("audio_source_beats", &Clip::audio_source_beats, std::nullopt),
    json::defaulted("audio_offset_beats", &Clip::audio_offset_beats, 0.0f),
    json::defaulted("audio_gain", &Clip::audio_gain, 1.0f),
    json::defaulted("audio_pitch_semitones", &Clip::audio_pitch_semitones, 0.0f),
    json::defaulted("audio_stretch_mode", &Clip::audio_stretch_mode, AudioStretchMode::Stretch),
    json::defaulted("audio_time_mul", &Clip::audio_time_mul, 1.0f),
    json::defaulted("audio_key", &Clip::audio_key, std::nullopt),
    json::defaulted("audio_key_minor", &Clip::audio_key_minor, false),
    json::defaulted("audio_key_source", &Clip::audio_key_source, std::nullopt),
    json::defaulted("audio_bpm", &Clip::audio_bpm, std::nullopt),
    json::defaulted("audio_fine_pitch_cents", &Clip::audio_fine_pitch_cents, 0.0f),
    json::defaulted("audio_formant_scale", &Clip::audio_formant_scale, 1.0f));
}  // namespace

// The argument's value is ignored; its type alone picks the overload. The span views a constant
// with static lifetime, so callers may keep it.
std::span<const std::string_view> variant_names(AudioStretchMode) { return kStretchModeNames; }

void write_json(json::Writer& w, const Clip& clip) { json::write_record(w, clip, kSchema); }
bool read_json(json::Reader& r, Clip& clip) { return json::read_record(r, clip, kSchema); }

// The notes are stored as given, so their starts must already be in project beats; nothing here
// shifts them by start_beats. Name and notes are taken by value and moved in, which spares callers
// with temporaries a copy.
Clip new_midi_clip(std::uint64_t id, std::uint64_t track, float start_beats, float length_beats, std::string name,
                   std::vector<PianoRollNote> notes) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.start_beats = start_beats;
    clip.length_beats = length_beats;
    clip.is_midi = true;
    clip.midi_notes = std::move(notes);
    // The loop length equals the clip length only at creation. If a 4-beat clip is later
    // lengthened to 8 beats, its source stays at 4 and the clip loops.
    clip.midi_source_beats = length_beats;
    clip.name = std::move(name);
    return clip;
}

}  // namespace velmora
