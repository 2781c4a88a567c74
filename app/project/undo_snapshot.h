#pragma once
// One entry of the edit history: the tracks with the selection, the project
// name, the tempo and the clips' launch settings at the moment before an edit.
//
// Entries share what did not change: each track is kept as immutable parts
// (its clips one by one, its notes, its automation lanes, its plug-in state
// blobs and the rest of its settings), and a part equal to the one the
// previous capture held is that very part, not a copy. A history of many
// small edits on a large project so holds the project about once, plus what
// the edits changed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/performance_settings.h"
#include "app/model/project.h"
#include "app/model/track.h"

namespace velmora {

// Whether an edit of the project can be undone on its own.
enum class UndoStep { NoSnapshot, Snapshot };

struct TrackSnapshot {
    // The key of the track's engine handles when it was taken, so that the
    // track gets its own handles back.
    std::uint64_t runtime_key = 0;
    // The track without its clips, notes, automation lanes and state blobs.
    std::shared_ptr<const Track> settings;
    std::vector<std::shared_ptr<const Clip>> clips;
    std::shared_ptr<const std::vector<PianoRollNote>> midi_notes;
    std::shared_ptr<const std::vector<AutomationLane>> automation_lanes;
    // Null where the track has no such blob.
    std::shared_ptr<const std::vector<std::uint8_t>> plugin_state_component;
    std::shared_ptr<const std::vector<std::uint8_t>> plugin_state_controller;
};

// The clips' launch settings by clip id, shared like a track's parts.
using LaunchSettingsPart = std::shared_ptr<const std::map<std::uint64_t, PerformanceClipSettings>>;

struct UndoSnapshot {
    std::optional<std::uint64_t> selected_clip;
    std::optional<std::size_t> selected_track;
    std::string project_name;
    std::vector<TrackSnapshot> tracks;
    float tempo_bpm = 120.0f;
    // What the performance view keeps in the project. An edit of the clips
    // (a slice, a delete) changes these together with the tracks, so undo
    // brings both back. Null stands for no settings.
    LaunchSettingsPart performance_clip_settings;
    float performance_launch_quantize_beats = default_launch_quantize_beats();
};

// The track's parts, each shared with `previous` (the same track's last
// snapshot, if any) where it is equal there. The track is left as it was.
TrackSnapshot snapshot_track(Track& track, std::uint64_t runtime_key, const TrackSnapshot* previous);

// The same for every track, each compared with the snapshot of `previous`
// whose key it has; `runtime_keys` holds each track's key (a track past its
// end gets a fresh one).
std::vector<TrackSnapshot> snapshot_tracks(std::vector<Track>& tracks, const std::vector<std::uint64_t>& runtime_keys,
                                           const std::vector<TrackSnapshot>& previous);

// The launch settings, shared with `previous` (the last capture's) when equal.
LaunchSettingsPart snapshot_launch_settings(const std::map<std::uint64_t, PerformanceClipSettings>& settings,
                                            const LaunchSettingsPart& previous);

// A track again, as it was when its snapshot was taken.
Track track_from_snapshot(const TrackSnapshot& snapshot);

}  // namespace velmora
