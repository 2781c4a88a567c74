/*
 * Turns a list of song sections into launch settings for the clips that begin them. For each
 * section and track, apply_performance_sections looks up a clip at the section's first beat, asks
 * loop_pad_choice whether it can loop, and stores either loop or one-shot settings under the
 * clip's id. MIDI clips are judged by comparing the note signatures of successive windows, audio
 * clips by comparing their length with their source. The sections must come in playing order,
 * because the element after a section is taken as the one to hand over to.
 */
#include "app/model/section_launch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/count_math.h"
#include "app/model/clip_location.h"

namespace velmora {

namespace {

// Loop lengths tried after the section's own period, longest first.
constexpr float kLoopCandidateBeats[] = {16.0f, 8.0f, 4.0f, 2.0f, 1.0f};

// The section's period goes first, so it wins over a longer fixed length that would also match.
// With a 16-beat clip and a period of 4 the result is 4, 8, 2, 1: 16 exceeds the 15.95 limit, and
// the second 4 is a duplicate.
std::vector<float> loop_candidates(float clip_beats, float section_loop_beats) {
    std::vector<float> kept;
    const auto consider = [&](float c) {
        // The negated forms drop a NaN as well.
        if (!(c > 0.0f) || c > clip_beats - kSectionStartBeats) return;
        // Two repeats must fit.
        if (clip_beats < 2.0f * c - kSectionStartBeats) return;
        for (const float k : kept) {
            if (std::fabs(c - k) <= kSectionStartBeats) return;
        }
        kept.push_back(c);
    };
    consider(section_loop_beats);
    for (const float c : kLoopCandidateBeats) consider(c);
    return kept;
}

bool repeats_every(const Clip& clip, float period) {
    // The period is above zero here because loop_candidates drops the rest. A tail shorter than
    // one period is not compared: 18 beats at a period of 8 gives two windows and leaves the last
    // 2 beats out.
    const std::uint64_t repeats = floor_to_count(static_cast<double>(clip.length_beats / period));
    if (repeats < 2) return false;
    const std::string first = midi_window_signature(clip.midi_notes, clip.start_beats, period);
    if (first.empty()) return false;
    for (std::uint64_t k = 1; k < repeats; ++k) {
        // Each window start is computed from the clip's start, not from the previous window, so
        // rounding errors do not add up.
        const float window = clip.start_beats + static_cast<float>(k) * period;
        if (midi_window_signature(clip.midi_notes, window, period) != first) return false;
    }
    return true;
}

// Whether the clip loops as a pad of the section, with the MIDI loop length
// it then gets.
struct LoopPadChoice {
    bool loop_pad = false;
    std::optional<float> midi_source_beats;
};

// Only a MIDI loop pad carries a length; for audio it stays empty, which tells the caller to leave
// the clip's own value alone.
LoopPadChoice loop_pad_choice(const Clip& clip, float section_loop_beats) {
    if (clip.is_midi) {
        const std::optional<float> loop = detect_midi_loop_length(clip, section_loop_beats);
        if (!loop) return {};
        return {true, std::max(std::min(*loop, clip.length_beats), kMinLoopPadBeats)};
    }
    // An audio clip longer than its source already repeats it.
    const std::optional<float> source = clip.audio_source_beats;
    // The margin keeps rounding from counting as a repeat: with a 4-beat source, a clip of 4.03
    // beats is no loop, one of 8 beats is.
    return {source && *source > 0.0f && clip.length_beats > *source + kSectionStartBeats, std::nullopt};
}

}  // namespace

// Returns the first match in stored order, not the nearest. Testing just after the beat keeps out
// a clip that ends there: at beat 16 a clip from 8 to 16 fails, since 16 is not beyond 16.05.
std::optional<std::uint64_t> find_clip_starting_at(std::span<const Track> tracks, std::size_t track, float beat) {
    if (track >= tracks.size()) return std::nullopt;
    const float just_after = beat + kSectionStartBeats;
    for (const Clip& clip : tracks[track].clips) {
        const bool starts_here = std::fabs(clip.start_beats - beat) <= kSectionStartBeats;
        const bool covers = clip.start_beats < just_after && clip.start_beats + clip.length_beats > just_after;
        if (starts_here || covers) return clip.id;
    }
    return std::nullopt;
}

std::optional<float> detect_midi_loop_length(const Clip& clip, float section_loop_beats) {
    if (!clip.is_midi || clip.midi_notes.empty()) return std::nullopt;
    for (const float c : loop_candidates(clip.length_beats, section_loop_beats)) {
        if (repeats_every(clip, c)) return std::max(c, kMinLoopPadBeats);
    }
    return std::nullopt;
}

SectionLaunchCounts apply_performance_sections(ProjectState& project, std::span<const PerformanceSection> sections) {
    SectionLaunchCounts counts;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const PerformanceSection& section = sections[i];
        const PerformanceSection* next = i + 1 < sections.size() ? &sections[i + 1] : nullptr;
        for (std::size_t t = 0; t < project.tracks.size(); ++t) {
            const std::optional<std::uint64_t> id = find_clip_starting_at(project.tracks, t, section.start_beats);
            if (!id) continue;
            const std::optional<ClipLocation> at = find_clip_location(project.tracks, *id);
            if (!at) continue;
            // This reference points into the track's clip list, so the list must not grow or
            // shrink during the rest of the pass.
            Clip& clip = project.tracks[at->track].clips[at->clip];
            // A clip that only covers the section's start does not begin it.
            if (std::fabs(clip.start_beats - section.start_beats) > kSectionStartBeats) continue;

            // Starting from the stored settings keeps the fields that are not assigned below.
            PerformanceClipSettings settings = project.performance_clip_settings.contains(*id)
                                                   ? project.performance_clip_settings.at(*id)
                                                   : default_performance_clip_settings();
            // A clip that ends more than the tolerance before its section does is played once,
            // even if its notes repeat.
            const bool fits = section.length_beats <= clip.length_beats + kSectionStartBeats;
            LoopPadChoice pad;
            if (section.loop_beats && fits) pad = loop_pad_choice(clip, *section.loop_beats);
            if (pad.midi_source_beats) clip.midi_source_beats = pad.midi_source_beats;

            if (pad.loop_pad) {
                // The follow chain stays recorded but is not followed.
                settings.trigger_mode = PerformanceTriggerMode::Loop;
                settings.loop_enabled = true;
                settings.auto_follow = false;
            } else {
                settings.trigger_mode = PerformanceTriggerMode::OneShot;
                settings.loop_enabled = false;
                // With no later section, or no clip at its start on this track, the id is cleared
                // and following is switched off.
                settings.next_clip_id =
                    next ? find_clip_starting_at(project.tracks, t, next->start_beats) : std::nullopt;
                settings.auto_follow = settings.next_clip_id.has_value();
            }
            project.performance_clip_settings[*id] = settings;
            ++counts.clips_configured;
            if (pad.loop_pad) ++counts.loop_pads;
        }
    }
    return counts;
}

}  // namespace velmora
