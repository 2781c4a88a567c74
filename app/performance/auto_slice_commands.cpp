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

std::uint64_t DawApp::slice_clips_for_performance(AutoSliceMode mode) {
    if (mode == AutoSliceMode::SmartSections) return build_smart_performance().slices_created;
    const float step = std::max(auto_slice_mode_beats(mode), kMinSliceStepBeats);
    std::uint64_t cuts = 0;
    for (std::size_t t = 0; t < project.tracks.size(); ++t) {
        // The new right parts follow their clips in the list; they are cut
        // through the id that continues the clip.
        for (const std::uint64_t id : clip_ids_of(project.tracks[t])) {
            const std::optional<ClipLocation> at = find_clip_location(project.tracks, id);
            if (!at || at->track != t) continue;
            const ClipCutSpan span = clip_cut_span(project.tracks[t].clips[at->clip]);
            std::uint64_t piece = id;
            float cut = (std::floor(span.start / step) + 1.0f) * step;
            while (cut < span.end - kSplitEdgeGuardBeats) {
                if (const std::optional<std::uint64_t> right = split_clip_at(piece, cut)) {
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
    link_clip_follow_chain(all_track_indices(*this));
    return cuts;
}

SliceSummary DawApp::build_smart_performance() {
    const std::vector<PerformanceSection> sections = detect_performance_sections(project.tracks);
    if (sections.empty() || project.tracks.empty()) return slice_summary_default();
    SliceSummary summary;
    summary.sections_built = sections.size();
    const std::size_t last_track = project.tracks.size() - 1;
    for (std::size_t i = 1; i < sections.size(); ++i) {
        summary.slices_created += split_clips_at_beat(0, last_track, sections[i].start_beats).size();
    }
    link_clip_follow_chain(all_track_indices(*this));
    const SectionLaunchCounts counts = apply_performance_sections(sections);
    summary.clips_configured = counts.clips_configured;
    summary.loop_pads_enabled = counts.loop_pads;
    return summary;
}

SectionLaunchCounts DawApp::apply_performance_sections(std::span<const PerformanceSection> sections) {
    SectionLaunchCounts counts;
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        counts = velmora::apply_performance_sections(edited, sections);
        return counts.clips_configured > 0;
    });
    if (counts.clips_configured > 0) {
        // New MIDI loop lengths play at once.
        for (std::size_t t = 0; t < project.tracks.size(); ++t) sync_track_notes(t);
        reconcile_track_links();
    }
    return counts;
}

Result<SliceSummary> DawApp::auto_slice_as_one_step(AutoSliceMode mode) {
    // Refused before anything is touched: no undo entry, nothing changed.
    if (mode == AutoSliceMode::SmartSections) {
        if (const std::uint64_t bars = song_bar_count(project.tracks); bars > kMaxSectionDetectionBars) {
            return fail(song_too_long_for_sections_text(bars));
        }
    }
    const bool was_dirty = dirty;
    const auto was_edit_time = last_edit_time;
    const auto settings_before = project.performance_clip_settings;
    SliceSummary summary;
    edit_project(UndoStep::Snapshot, EngineSyncScope::none(), [&](ProjectState&) {
        if (mode == AutoSliceMode::SmartSections) {
            summary = build_smart_performance();
        } else {
            summary.slices_created = slice_clips_for_performance(mode);
        }
        return slice_summary_changed_any(summary);
    });
    // Without a cut or a configured clip only the follow chains can have
    // changed; entries that merely spell out the defaults change nothing.
    if (!slice_summary_changed_any(summary) &&
        same_launch_behaviour(settings_before, project.performance_clip_settings)) {
        dirty = was_dirty;
        last_edit_time = was_edit_time;
    }
    return summary;
}

void DawApp::auto_slice_to_performance(AutoSliceMode mode) {
    const Result<SliceSummary> sliced = auto_slice_as_one_step(mode);
    if (!sliced) {
        status_text = sliced.error();
        return;
    }
    const SliceSummary& summary = *sliced;
    const std::string name(auto_slice_mode_name(mode));
    if (!slice_summary_changed_any(summary)) {
        status_text = name + " found no useful section changes";
    } else if (mode == AutoSliceMode::SmartSections) {
        status_text = format_slice_summary(summary);
    } else {
        status_text = name + " created " + std::to_string(summary.slices_created) + " slices and linked playlist flow";
    }
}

void DawApp::build_auto_performance() {
    const Result<SliceSummary> sliced = auto_slice_as_one_step(AutoSliceMode::SmartSections);
    if (!sliced) {
        status_text = sliced.error();
        return;
    }
    const SliceSummary& summary = *sliced;
    status_text = slice_summary_changed_any(summary) ? format_slice_summary(summary)
                                                     : "Smart performance build found no useful section changes";
}

}  // namespace velmora
