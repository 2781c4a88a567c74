/*
 * Makes the parts of a loaded project agree with each other: routes, launch settings, clip notes,
 * plug-in slots and sample paths. The functions keep no shared state and work only on what they
 * are passed. In a load, repair_project_links runs first, so routes already fit the tracks and
 * effect slots. Track notes are migrated after that, and clear_missing_plugins comes last,
 * renumbering the slots that lanes and routes refer to.
 */
#include "app/project/project_repairs.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/model/clip_ids.h"
#include "app/model/track_labels.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/stored_paths.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {
constexpr std::uint64_t kMaxOutputPair = 7;
constexpr float kMinimumLoadedClipBeats = 1.0f;

bool has_midi_clip(const Track& track) {
    return std::any_of(track.clips.begin(), track.clips.end(), [](const Clip& clip) { return clip.is_midi; });
}

}  // namespace

// Decides who owns a track's notes: once one MIDI clip has some, migration leaves the track alone
// and the folder load rebuilds its list from the clips.
bool any_midi_clip_has_notes(const Track& track) {
    return std::any_of(track.clips.begin(), track.clips.end(),
                       [](const Clip& clip) { return clip.is_midi && !clip.midi_notes.empty(); });
}

std::vector<NodeRouteLink> prune_node_routes(const std::vector<NodeRouteLink>& routes,
                                             const std::vector<Track>& tracks) {
    std::vector<NodeRouteLink> kept;
    if (tracks.empty()) return kept;
    for (NodeRouteLink route : routes) {
        if (route.from_track >= tracks.size() || route.to_track >= tracks.size()) continue;
        route.source_output_pair = std::min(route.source_output_pair, kMaxOutputPair);
        // The route itself survives and still leads to the track; only the reference to the absent
        // slot goes.
        if (route.to_fx && *route.to_fx >= tracks[route.to_track].effects.size()) route.to_fx.reset();
        kept.push_back(route);
    }
    return kept;
}

// The routes lead from each track to itself. If track 1 has two effects, it gets 1 to 1 at slot 0
// and 1 to 1 at slot 1; without effects it gets a single route with no slot.
std::vector<NodeRouteLink> default_node_routes(const std::vector<Track>& tracks) {
    std::vector<NodeRouteLink> routes;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        NodeRouteLink route;
        route.from_track = i;
        route.to_track = i;
        route.kind = NodeRouteKind::AudioSend;
        route.enabled = true;
        if (tracks[i].effects.empty()) {
            routes.push_back(route);
            continue;
        }
        for (std::size_t slot = 0; slot < tracks[i].effects.size(); ++slot) {
            route.to_fx = slot;
            routes.push_back(route);
        }
    }
    return routes;
}

std::map<std::uint64_t, PerformanceClipSettings> prune_performance_clip_settings(
    const std::map<std::uint64_t, PerformanceClipSettings>& settings, const std::vector<Track>& tracks) {
    // Ids are gathered across all tracks, so settings stay valid when their clip sits on a
    // different track than before.
    std::set<std::uint64_t> ids;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) ids.insert(clip.id);
    }
    std::map<std::uint64_t, PerformanceClipSettings> kept;
    for (const auto& [id, value] : settings) {
        if (ids.contains(id)) kept.emplace(id, value);
    }
    return kept;
}

void repair_project_links(ProjectState& project) {
    project.node_routes = prune_node_routes(project.node_routes, project.tracks);
    project.performance_clip_settings = prune_performance_clip_settings(project.performance_clip_settings, project.tracks);
    const float quantize = project.performance_launch_quantize_beats;
    if (std::isnan(quantize) || quantize < 0.0f) project.performance_launch_quantize_beats = 0.0f;
    // Tested after pruning, since a file whose routes were all dropped needs the defaults as much
    // as one that had none.
    if (project.node_routes.empty()) project.node_routes = default_node_routes(project.tracks);
}

Clip new_loaded_midi_clip(std::uint64_t id, std::uint64_t track_index, std::vector<PianoRollNote> notes) {
    float length = kMinimumLoadedClipBeats;
    // With notes at 0 for 0.5 beats and at 2 for 1.5, the length becomes 3.5; without notes it
    // stays 1. `fmax` returns the other operand when one is NaN, so a bad note cannot spoil the
    // length.
    for (const PianoRollNote& note : notes) length = std::fmax(length, note.start_beats + note.length_beats);
    return new_midi_clip(id, track_index, 0.0f, length, "MIDI", std::move(notes));
}

// Notes are copied, not taken: `midi_notes` of the track stays as it was, and the caller rebuilds
// it for the returned indexes. `next_id` advances with each clip created, so the caller can go on
// using it.
std::vector<std::size_t> migrate_track_notes_to_clips(std::vector<Track>& tracks, std::uint64_t& next_id) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        if (track.midi_notes.empty() || any_midi_clip_has_notes(track)) continue;
        if (!has_midi_clip(track)) {
            track.clips.push_back(new_loaded_midi_clip(take_clip_id(next_id), i, track.midi_notes));
        } else {
            for (Clip& clip : track.clips) {
                if (!clip.is_midi) continue;
                const float start = clip.start_beats;
                const float end = start + clip.length_beats;
                std::vector<PianoRollNote> inside;
                for (const PianoRollNote& note : track.midi_notes) {
                    // Strict on both sides: for a clip from 4 to 8, a note from 3 to 4 or one
                    // starting at 8 is left out, while one from 3 to 5 is taken. Notes keep their
                    // project beats, and a note overlapping two clips goes into both.
                    if (note.start_beats < end && note.start_beats + note.length_beats > start) inside.push_back(note);
                }
                if (inside.empty()) continue;
                clip.midi_notes = std::move(inside);
                // Set only where the file gave none, and never below a quarter beat: a clip 0.1
                // beats long gets 0.25.
                if (!clip.midi_source_beats) clip.midi_source_beats = std::max(clip.length_beats, 0.25f);
            }
        }
        changed.push_back(i);
    }
    return changed;
}

namespace {

// Drops the effects that are not installed; returns, for each old slot, its
// new slot or none when it was dropped. Each kept effect gets an entry in
// every per-effect list of the file (its empty value where the file had
// none), and entries past the last effect go.
std::vector<std::optional<std::uint64_t>> drop_missing_effects(Track& track, std::uint64_t& dropped) {
    // Entries start out empty, meaning dropped. With three effects of which the middle one is
    // missing, the result is 0, none, 1.
    std::vector<std::optional<std::uint64_t>> new_slot(track.effects.size());
    std::vector<EffectSlot> kept;
    for (std::size_t k = 0; k < track.effects.size(); ++k) {
        if (!resolve_plugin_path(track.effects[k].path)) {
            if (dropped != UINT64_MAX) ++dropped;
            continue;
        }
        new_slot[k] = kept.size();
        kept.push_back(std::move(track.effects[k]));
        kept.back().listed = EffectListEntries{};
    }
    track.effects = std::move(kept);
    track.extra_effect_entries.clear();
    return new_slot;
}

}  // namespace

void clear_missing_instrument(Track& track) {
    track.instrument_path.reset();
    track.instrument_clap_id.reset();
    track.plugin_state_component.reset();
    track.plugin_state_controller.reset();
    track.instrument_params = params_named(default_cc_lane_names());
}

ClearedPlugins clear_missing_plugins(std::vector<Track>& tracks, std::vector<NodeRouteLink>& routes) {
    ClearedPlugins cleared;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Track& track = tracks[i];
        // The built-in sampler's path is exempt from the lookup, so it is never counted as
        // missing.
        if (track.instrument_path && !is_quillsynth_path(*track.instrument_path) &&
            !resolve_plugin_path(*track.instrument_path)) {
            clear_missing_instrument(track);
            if (cleared.instruments != UINT64_MAX) ++cleared.instruments;
        }
        if (track.effects.empty()) continue;

        const std::uint64_t dropped_before = cleared.effects;
        const auto new_slot = drop_missing_effects(track, cleared.effects);
        // An unchanged count means no slot moved, so lanes and routes are still right as they
        // stand.
        if (cleared.effects == dropped_before) continue;

        // Whatever named an effect by its slot follows it to its new slot.
        auto slot_of = [&](std::uint64_t old) -> std::optional<std::uint64_t> {
            // A slot number past the old list is treated like a dropped effect, so a lane that
            // names one is removed too.
            return old < new_slot.size() ? new_slot[old] : std::nullopt;
        };
        // The predicate also rewrites the lanes it keeps. That works because `erase_if` calls it
        // exactly once per element; a second call would map an already moved slot again.
        std::erase_if(track.automation_lanes, [&](AutomationLane& lane) {
            if (lane.target.kind != AutomationTarget::Kind::Effect) return false;
            const auto moved = slot_of(lane.target.effect_slot);
            if (!moved) return true;
            lane.target.effect_slot = *moved;
            return false;
        });
        std::erase_if(routes, [&](NodeRouteLink& route) {
            // Slots belong to the destination track, so only routes into this track are looked at.
            // A route without a slot is kept.
            if (route.to_track != i || !route.to_fx) return false;
            const auto moved = slot_of(*route.to_fx);
            if (!moved) return true;
            route.to_fx = *moved;
            return false;
        });
    }
    return cleared;
}

void resolve_quillsynth_paths(QuillSynthState& state, const std::filesystem::path& project_folder) {
    // Files written elsewhere may use "\\" separators.
    auto absolute = [&](std::string& text) {
        const std::filesystem::path path = path_from_stored_text(text);
        // Absolute paths keep their stored text. A relative "kit/kick.wav" is placed under the
        // project folder.
        if (path.is_relative()) text = (project_folder / path).string();
    };
    if (state.folder) absolute(*state.folder);
    for (QuillSynthSample& sample : state.samples) absolute(sample.path);
}

}  // namespace velmora
