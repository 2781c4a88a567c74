// Auto slicing for the clip launcher: cutting the arrangement on a grid of
// bars or phrases, or at the song's sections with launch settings per
// section, and the commands of the Edit menu and the arranger that run it
// as one undo step.

#include <cmath>
#include <numeric>
#include <vector>

#include "app/model/clip_location.h"
#include "app/model/clip_split.h"
#include "app/model/launch_settings_equivalence.h"
#include "app/model/song_sections.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/performance/auto_slice_commands.h"
#include "app/performance/slice_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

namespace {

// The grid never gets finer than a sixteenth of a bar.
constexpr float kMinSliceStepBeats = 0.25f;

std::vector<std::size_t> all_track_indices(const DawApp& app) {
    std::vector<std::size_t> indices(app.project.tracks.size());
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    return indices;
}

std::vector<std::uint64_t> clip_ids_of(const Track& track) {
    std::vector<std::uint64_t> ids;
    ids.reserve(track.clips.size());
    for (const Clip& clip : track.clips) ids.push_back(clip.id);
    return ids;
}

}  // namespace

std::uint64_t slice_clips_for_performance(DawApp& app, AutoSliceMode mode) {
    if (mode == AutoSliceMode::SmartSections) return build_smart_performance(app).slices_created;
    const float step = std::max(auto_slice_mode_beats(mode), kMinSliceStepBeats);
    std::uint64_t cuts = 0;
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        // The new right parts follow their clips in the list; they are cut
        // through the id that continues the clip.
        for (const std::uint64_t id : clip_ids_of(app.project.tracks[t])) {
            const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, id);
            if (!at || at->track != t) continue;
            const ClipCutSpan span = clip_cut_span(app.project.tracks[t].clips[at->clip]);
            std::uint64_t piece = id;
            float cut = (std::floor(span.start / step) + 1.0f) * step;
            while (cut < span.end - kSplitEdgeGuardBeats) {
                if (const std::optional<std::uint64_t> right = split_clip_at(app, piece, cut)) {
                    ++cuts;
                    piece = *right;
                }
                const float next = cut + step;
                // Far out the grid step is lost in float precision.
                if (!(next > cut)) break;
                cut = next;
            }
        }
    }
    link_clip_follow_chain(app, all_track_indices(app));
    return cuts;
}

SliceSummary build_smart_performance(DawApp& app) {
    const std::vector<PerformanceSection> sections = detect_performance_sections(app.project.tracks);
    if (sections.empty() || app.project.tracks.empty()) return slice_summary_default();
    SliceSummary summary;
    summary.sections_built = sections.size();
    const std::size_t last_track = app.project.tracks.size() - 1;
    for (std::size_t i = 1; i < sections.size(); ++i) {
        summary.slices_created += split_clips_at_beat(app, 0, last_track, sections[i].start_beats).size();
    }
    link_clip_follow_chain(app, all_track_indices(app));
    const SectionLaunchCounts counts = apply_performance_sections(app, sections);
    summary.clips_configured = counts.clips_configured;
    summary.loop_pads_enabled = counts.loop_pads;
    return summary;
}

SectionLaunchCounts apply_performance_sections(DawApp& app, std::span<const PerformanceSection> sections) {
    SectionLaunchCounts counts;
    // New MIDI loop lengths play at once; the launch settings reach the engine.
    EngineChange engine_change = EngineChange::mix();
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) engine_change.note_tracks.push_back(t);
    edit_project(app, engine_change, [&](ProjectState& edited) {
        counts = velmora::apply_performance_sections(edited, sections);
        return counts.clips_configured > 0;
    });
    return counts;
}

Result<SliceSummary> auto_slice_as_one_step(DawApp& app, AutoSliceMode mode) {
    // Refused before anything is touched: no undo entry, nothing changed.
    if (mode == AutoSliceMode::SmartSections) {
        if (const std::uint64_t bars = song_bar_count(app.project.tracks); bars > kMaxSectionDetectionBars) {
            return fail(song_too_long_for_sections_text(bars));
        }
    }
    const bool was_dirty = app.dirty;
    const auto was_edit_time = app.last_edit_time;
    const auto settings_before = app.project.performance_clip_settings;
    SliceSummary summary;
    edit_project(app, UndoStep::Snapshot, EngineChange::none(), [&](ProjectState&) {
        if (mode == AutoSliceMode::SmartSections) {
            summary = build_smart_performance(app);
        } else {
            summary.slices_created = slice_clips_for_performance(app, mode);
        }
        return slice_summary_changed_any(summary);
    });
    // Without a cut or a configured clip only the follow chains can have
    // changed; entries that merely spell out the defaults change nothing.
    if (!slice_summary_changed_any(summary) &&
        same_launch_behaviour(settings_before, app.project.performance_clip_settings)) {
        app.dirty = was_dirty;
        app.last_edit_time = was_edit_time;
    }
    return summary;
}

void auto_slice_to_performance(DawApp& app, AutoSliceMode mode) {
    const Result<SliceSummary> sliced = auto_slice_as_one_step(app, mode);
    if (!sliced) {
        app.status_text = sliced.error();
        return;
    }
    const SliceSummary& summary = *sliced;
    const std::string name(auto_slice_mode_name(mode));
    if (!slice_summary_changed_any(summary)) {
        app.status_text = name + " found no useful section changes";
    } else if (mode == AutoSliceMode::SmartSections) {
        app.status_text = format_slice_summary(summary);
    } else {
        app.status_text =
            name + " created " + std::to_string(summary.slices_created) + " slices and linked playlist flow";
    }
}

void build_auto_performance(DawApp& app) {
    const Result<SliceSummary> sliced = auto_slice_as_one_step(app, AutoSliceMode::SmartSections);
    if (!sliced) {
        app.status_text = sliced.error();
        return;
    }
    const SliceSummary& summary = *sliced;
    app.status_text = slice_summary_changed_any(summary) ? format_slice_summary(summary)
                                                         : "Smart performance build found no useful section changes";
}

}  // namespace velmora
