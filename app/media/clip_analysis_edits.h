#pragma once
// Writing an analysis into an audio clip, and the two edits of a clip's
// analysed tempo and key.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/media/clip_analysis.h"
#include "app/model/clip.h"

namespace velmora {

// The parts the analysis holds replace the clip's: the key becomes both the
// clip's key and its material's key (earlier manual shifts are forgotten);
// the tempo goes through set_audio_clip_bpm; the fine pitch is stored as its
// correction (the clip's fine pitch transposes playback, so a clip heard 20
// cents sharp is played 20 cents lower), within -100 .. 100. Absent parts
// leave the clip as it was.
void apply_clip_analysis(Clip& clip, const std::optional<std::filesystem::path>& path,
                         const ClipAnalysis& analysis);

// The clip's tempo, clamped to 60 .. 200; with the clip's file and its
// length known, the length of the whole file in beats at that tempo (at
// least 0.001) too.
void set_audio_clip_bpm(Clip& clip, float bpm, const std::optional<std::filesystem::path>& path);

// Moves the clip's key by `semitones` (a clip without one counts as C),
// keeping the material's key in audio_key_source from the first shift on.
void shift_clip_key(Clip& clip, std::int8_t semitones);

}  // namespace velmora
