#pragma once
// Launch settings that play a sliced song section by section: a clip that
// starts a repeating section and can loop becomes a loop pad; any other
// clip that starts a section plays once and hands over to the clip that
// starts the next section on its track.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "app/model/clip.h"
#include "app/model/project.h"
#include "app/model/song_sections.h"

namespace velmora {

// A clip starts at a beat, or covers it, within this distance.
inline constexpr float kSectionStartBeats = 0.05f;
// The shortest loop a MIDI loop pad is given.
inline constexpr float kMinLoopPadBeats = 0.25f;

// The first clip of the track that starts within kSectionStartBeats of the
// beat or covers the point just after it; none for a missing track.
std::optional<std::uint64_t> find_clip_starting_at(std::span<const Track> tracks, std::size_t track, float beat);

// The loop length of a MIDI clip whose notes repeat: the first of the
// section's period and 16, 8, 4, 2, 1 beats that fits twice into the clip,
// has a note in its first window and whose later whole windows all play the
// same; none for an audio clip, a clip without notes or no repeat.
std::optional<float> detect_midi_loop_length(const Clip& clip, float section_loop_beats);

struct SectionLaunchCounts {
    std::size_t clips_configured = 0;
    std::size_t loop_pads = 0;

    bool operator==(const SectionLaunchCounts&) const = default;
};

// Writes the launch settings of every clip that starts a section (and the
// loop length of MIDI loop pads). The caller brings the engine in step.
SectionLaunchCounts apply_performance_sections(ProjectState& project, std::span<const PerformanceSection> sections);

}  // namespace velmora
