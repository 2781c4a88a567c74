/*
 * Describes each bar of an arrangement as a text and cuts the list of bars into sections by
 * comparing those texts. The texts are built from the inside out: notes into clips, clips into
 * tracks, tracks into a bar. Detection then walks the bars from left to right, asking at each
 * position for a repeat first and falling back to a fixed size. No state is kept between calls, so
 * equal tracks give equal sections.
 */
#include "app/model/song_sections.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "app/core/count_math.h"
#include "app/core/text.h"
#include "app/model/pattern_repeats.h"

namespace velmora {

namespace {

// Within this distance a clip or note edge counts as on the window's edge.
constexpr float kWindowEdgeBeats = 0.01f;
// Loop sections stop after this many bars, so a long loop still offers
// several pads.
constexpr std::size_t kMaxLoopSectionBars = 16;
// Sizes for stretches where no repeat is found: 8 is tried before 4, and a tail of fewer than 4
// bars becomes one section of its own length.
constexpr std::size_t kLongSectionBars = 8;
constexpr std::size_t kShortSectionBars = 4;
constexpr std::size_t kMaxChangesInLongSection = 3;

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += separator;
        joined += parts[i];
    }
    return joined;
}

// The last component of a stored path, with either separator.
std::string_view last_path_component(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string file_label(std::string_view path) {
    // Cutting at both separators here matters where std::filesystem does not treat "\" as one:
    // "Drums\Kick.WAV" gives "kick" on every platform. A path such as "loops/" has no last
    // component, so the whole path serves as the label.
    const std::string_view file = last_path_component(path);
    if (file.empty() || file == "." || file == "..") return ascii_lower(path);
    return ascii_lower(std::filesystem::path(std::string(file)).stem().string());
}

bool outside_window(float start, float end, float window_start, float window_end) {
    // For a window from 4 to 8, a clip ending at 4.005 or starting at 7.995 is outside, so tiny
    // rounding errors at a bar line do not change the neighbouring bar's text.
    return end <= window_start + kWindowEdgeBeats || start >= window_end - kWindowEdgeBeats;
}

// Negative lengths and offsets come out as 0, so a note begun before the window is written as
// starting at 0.
std::string sixteenths_text(float beats) { return std::to_string(beats_to_sixteenths(beats)); }

// A length in sixteenths, never 0: a sliver still counts as present.
std::string length_text(float beats) { return std::to_string(std::max(beats_to_sixteenths(beats), 1)); }

}  // namespace

std::int32_t beats_to_sixteenths(float beats) {
    const double sixteenths = std::round(static_cast<double>(at_least(beats, 0.0f)) * 4.0);
    // Checked before the cast, because converting a double outside the integer's range is
    // undefined behaviour.
    if (sixteenths >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(sixteenths);
}

std::string clip_source_label(const Clip& clip) {
    const std::string_view name = trim_white(clip.name);
    if (!name.empty()) return ascii_lower(name);
    if (clip.audio_path) return file_label(*clip.audio_path);
    return clip.is_midi ? "midi" : "audio";
}

std::string midi_window_signature(std::span<const PianoRollNote> notes, float start, float length) {
    const float end = start + length;
    std::vector<std::string> found;
    for (const PianoRollNote& note : notes) {
        if (outside_window(note.start_beats, note.start_beats + note.length_beats, start, end)) continue;
        // With a window starting at 4, a note at 4.5 lasting 0.5 beats gets start 2 and length 2.
        found.push_back(std::to_string(note.midi_note) + ":" + sixteenths_text(note.start_beats - start) + ":" +
                        length_text(note.length_beats) + ":" + std::to_string(note.velocity));
    }
    // Makes the result independent of the order of the notes in the list. This is text order, not
    // pitch order, which is enough for comparing.
    std::sort(found.begin(), found.end());
    return join(found, "|");
}

std::string clip_window_signature(const Clip& clip, float start, float length) {
    const float end = start + length;
    const float clip_end = clip.start_beats + clip.length_beats;
    if (outside_window(clip.start_beats, clip_end, start, end)) return {};
    // From here only the part of the clip inside the window counts. An audio clip "kick" at beat
    // 2, 8 beats long with offset 0, seen in the window 4 to 8, gives "A:kick:0:16:8": it fills 16
    // sixteenths and plays from 2 beats into the file.
    const float covered_start = std::max(clip.start_beats, start);
    const float covered_end = std::min(clip_end, end);
    const std::string head = clip_source_label(clip) + ":" + sixteenths_text(covered_start - start) + ":" +
                             length_text(std::max(covered_end - covered_start, 0.0f)) + ":";
    // Notes are compared with the window directly, so their starts must be in the same beats as
    // the clip's start. A clip without notes still gives its head, which keeps it distinct from an
    // empty bar.
    if (clip.is_midi) return "M:" + head + midi_window_signature(clip.midi_notes, start, length);
    return "A:" + head + sixteenths_text(covered_start - clip.start_beats + clip.audio_offset_beats);
}

std::string track_bar_signature(std::span<const Track> tracks, std::size_t track, float start, float length) {
    if (track >= tracks.size()) return {};
    std::vector<std::string> clips;
    for (const Clip& clip : tracks[track].clips) {
        std::string signature = clip_window_signature(clip, start, length);
        if (!signature.empty()) clips.push_back(std::move(signature));
    }
    // The "-" holds a silent track's place, so the same clip on another track gives a different
    // bar text.
    return clips.empty() ? "-" : join(clips, "+");
}

std::uint64_t song_bar_count(std::span<const Track> tracks) {
    float song_end = 0.0f;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) song_end = at_least(clip.start_beats + clip.length_beats, song_end);
    }
    // The factor 0.25 is one over kBarBeats, so the two must change together. A song ending at
    // beat 9 gives 2.25, rounded up to 3 bars.
    return std::max<std::uint64_t>(to_sample_count(std::ceil(static_cast<double>(song_end) * 0.25)), 1);
}

std::string song_too_long_for_sections_text(std::uint64_t bars) {
    return "Song too long to find sections: " + std::to_string(bars) + " bars, at most " +
           std::to_string(kMaxSectionDetectionBars);
}

std::vector<std::string> bar_signatures(std::span<const Track> tracks) {
    const std::uint64_t bars = song_bar_count(tracks);
    // Must come before the reserve, which would otherwise ask for memory in proportion to the
    // refused length.
    if (bars > kMaxSectionDetectionBars) return {};
    std::vector<std::string> signatures;
    signatures.reserve(bars);
    for (std::uint64_t bar = 0; bar < bars; ++bar) {
        std::vector<std::string> per_track;
        per_track.reserve(tracks.size());
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            per_track.push_back(track_bar_signature(tracks, t, static_cast<float>(bar) * kBarBeats, kBarBeats));
        }
        signatures.push_back(join(per_track, "||"));
    }
    return signatures;
}

std::vector<PerformanceSection> detect_performance_sections(std::span<const Track> tracks) {
    const std::vector<std::string> bars = bar_signatures(tracks);
    std::vector<PerformanceSection> sections;
    const auto beats_of = [](std::size_t bars_count) { return static_cast<float>(bars_count) * kBarBeats; };
    std::size_t pos = 0;
    while (pos < bars.size()) {
        const std::size_t remaining = bars.size() - pos;
        // A repeat takes precedence over the fixed sizes. The loop advances by the section's
        // length, so a run must be at least one bar for it to end.
        if (const std::optional<PatternRepeat> repeat = find_repeating_pattern(bars, pos)) {
            // A run of 20 bars gives a section of 16, and the search starts afresh at the bar
            // after it.
            const std::size_t n = std::min(repeat->run, kMaxLoopSectionBars);
            sections.push_back({beats_of(repeat->period), beats_of(pos), beats_of(n)});
            pos += n;
            continue;
        }
        std::size_t n = remaining;
        // The length test comes first so that the changes are counted only over 8 bars that exist.
        // With 11 bars left, few changes and no repeats, the result is sections of 8 and 3 bars.
        if (remaining >= kLongSectionBars &&
            count_pattern_changes(bars, pos, kLongSectionBars) <= kMaxChangesInLongSection) {
            n = kLongSectionBars;
        } else if (remaining >= kShortSectionBars) {
            n = kShortSectionBars;
        }
        sections.push_back({std::nullopt, beats_of(pos), beats_of(n)});
        pos += n;
    }
    return sections;
}

}  // namespace velmora
