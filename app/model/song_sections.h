#pragma once
// Finding a song's sections from its arrangement alone, without listening:
// every 4-beat bar is described by a text built from what each track plays
// in it; runs of bars that repeat become loop sections, other stretches
// sections of 8 or 4 bars.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora {

inline constexpr float kBarBeats = 4.0f;

// A stretch of whole bars in song order. A repeating section carries its
// repeat period.
struct PerformanceSection {
    std::optional<float> loop_beats;
    float start_beats = 0.0f;
    float length_beats = 0.0f;

    bool operator==(const PerformanceSection&) const = default;
};

// round(max(x, 0) * 4), halves away from zero; NaN gives 0, values past the
// range the largest count.
std::int32_t beats_to_sixteenths(float beats);

// How clips are grouped: the trimmed name, else the audio file's name
// without its extension, else "midi" or "audio"; names and file names in
// ASCII lower case.
std::string clip_source_label(const Clip& clip);

// The notes reaching into [start, start + length), one "note:start:length:
// velocity" text each (in sixteenths, relative to the window, whole note
// lengths), sorted and joined with "|"; empty when none reaches in.
std::string midi_window_signature(std::span<const PianoRollNote> notes, float start, float length);

// What the clip plays in the window: kind, label, covered start and length,
// and its notes or its position in the audio file; empty when the clip does
// not reach into the window.
std::string clip_window_signature(const Clip& clip, float start, float length);

// The track's clip signatures in the window joined with "+", "-" for none;
// empty when there is no such track.
std::string track_bar_signature(std::span<const Track> tracks, std::size_t track, float start, float length);

// Section detection keeps one text per bar in memory, so it refuses songs
// longer than this: over seven hours at 140 BPM, far past any real song, yet
// a clip dragged out to beat 1e9 would otherwise ask for a quarter of a
// billion texts.
inline constexpr std::uint64_t kMaxSectionDetectionBars = 16384;

// The song's length in whole bars up to the last clip's end (at least one),
// counted without building anything; saturates for clips out of range.
std::uint64_t song_bar_count(std::span<const Track> tracks);

// The status text of a detection refused for a song of `bars` bars.
std::string song_too_long_for_sections_text(std::uint64_t bars);

// One text per bar up to the last clip's end (at least one bar): the tracks'
// bar signatures joined with "||". Equal texts mean equal bars. Empty when
// the song has more than kMaxSectionDetectionBars bars.
std::vector<std::string> bar_signatures(std::span<const Track> tracks);

// The sections covering every bar without gaps: a repeat at a bar becomes a
// loop section of up to 16 bars; elsewhere 8 bars when they change at most
// 3 times, else 4 (or what remains). Empty when the song is too long for
// detection.
std::vector<PerformanceSection> detect_performance_sections(std::span<const Track> tracks);

}  // namespace velmora
