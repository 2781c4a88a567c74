/*
 * Turns tracks into snapshots made of shared immutable parts, and back into tracks. Each capture
 * is given the previous one: tracks are matched by runtime key and clips by id, and a part that
 * compares equal is reused by pointer while a changed one is copied. Restoring copies every part
 * out again, so editing a restored track cannot alter the history that still shares those parts.
 */
#include "app/project/undo_snapshot.h"

#include <unordered_map>
#include <utility>

#include "app/mix/track_runtime.h"

namespace velmora {

namespace {

// The outer pointer is null when there is no earlier snapshot or clip, the inner one when that
// snapshot lacks the part; both cases make a copy. Equality is by value, so a part changed and
// then changed back is shared again.
template <class T>
std::shared_ptr<const T> share_if_equal(const T& value, const std::shared_ptr<const T>* previous) {
    if (previous && *previous && **previous == value) return *previous;
    return std::make_shared<const T>(value);
}

using Blob = std::vector<std::uint8_t>;

std::shared_ptr<const Blob> share_blob(const std::optional<Blob>& blob, const std::shared_ptr<const Blob>* previous) {
    // Null means the track has no blob; a blob that is present but empty still gets its own
    // object, so the two stay distinct when restored.
    if (!blob) return nullptr;
    return share_if_equal(*blob, previous);
}

std::optional<Blob> blob_from(const std::shared_ptr<const Blob>& blob) {
    if (!blob) return std::nullopt;
    return *blob;
}

// The parts a snapshot shares one by one, taken out of the track for as
// long as its remaining settings are compared and copied, and put back
// whatever happens, so every field added to a track lands in its settings.
struct PartsSetAside {
    // Exchanging with empty values, rather than copying, avoids duplicating large parts and leaves
    // the track holding just what the settings comparison should see.
    explicit PartsSetAside(Track& track)
        : track_(track),
          clips(std::exchange(track.clips, {})),
          midi_notes(std::exchange(track.midi_notes, {})),
          automation_lanes(std::exchange(track.automation_lanes, {})),
          component(std::exchange(track.plugin_state_component, std::nullopt)),
          controller(std::exchange(track.plugin_state_controller, std::nullopt)) {}
    // Running in the destructor puts the parts back even when an allocation throws during the
    // capture.
    ~PartsSetAside() {
        track_.clips = std::move(clips);
        track_.midi_notes = std::move(midi_notes);
        track_.automation_lanes = std::move(automation_lanes);
        track_.plugin_state_component = std::move(component);
        track_.plugin_state_controller = std::move(controller);
    }
    // A copy would write the parts back a second time, over what the first had restored.
    PartsSetAside(const PartsSetAside&) = delete;
    PartsSetAside& operator=(const PartsSetAside&) = delete;

    // Held by reference, so the track must outlive this object.
    Track& track_;
    std::vector<Clip> clips;
    std::vector<PianoRollNote> midi_notes;
    std::vector<AutomationLane> automation_lanes;
    std::optional<Blob> component;
    std::optional<Blob> controller;
};

template <class Part>
const Part* part_of(const TrackSnapshot* previous, Part TrackSnapshot::*member) {
    // Points into the previous snapshot itself, which must therefore stay in place while the
    // capture runs.
    return previous ? &(previous->*member) : nullptr;
}

}  // namespace

TrackSnapshot snapshot_track(Track& track, std::uint64_t runtime_key, const TrackSnapshot* previous) {
    TrackSnapshot snapshot;
    snapshot.runtime_key = runtime_key;
    // Must come before the settings are compared. From here to the return the track itself lacks
    // these parts, so the code below reads them from here, and nothing else may use the track
    // meanwhile.
    const PartsSetAside parts(track);
    snapshot.settings = share_if_equal(track, part_of(previous, &TrackSnapshot::settings));
    snapshot.midi_notes = share_if_equal(parts.midi_notes, part_of(previous, &TrackSnapshot::midi_notes));
    snapshot.automation_lanes =
        share_if_equal(parts.automation_lanes, part_of(previous, &TrackSnapshot::automation_lanes));
    snapshot.plugin_state_component =
        share_blob(parts.component, part_of(previous, &TrackSnapshot::plugin_state_component));
    snapshot.plugin_state_controller =
        share_blob(parts.controller, part_of(previous, &TrackSnapshot::plugin_state_controller));

    // Clips are found again by id: an edit may have moved them in the list.
    std::unordered_map<std::uint64_t, const std::shared_ptr<const Clip>*> previous_clips;
    if (previous) {
        // Stores addresses of the previous snapshot's pointers, so no clip is copied for the
        // lookup.
        for (const std::shared_ptr<const Clip>& clip : previous->clips) previous_clips.emplace(clip->id, &clip);
    }
    snapshot.clips.reserve(parts.clips.size());
    // With clips 1, 2 and 3 and only 2 edited, the new list points at the old 1 and 3 and at one
    // fresh copy of 2. The list follows the track's current order.
    for (const Clip& clip : parts.clips) {
        const auto found = previous_clips.find(clip.id);
        snapshot.clips.push_back(share_if_equal(clip, found == previous_clips.end() ? nullptr : found->second));
    }
    return snapshot;
}

std::vector<TrackSnapshot> snapshot_tracks(std::vector<Track>& tracks, const std::vector<std::uint64_t>& runtime_keys,
                                           const std::vector<TrackSnapshot>& previous) {
    // Matching by key rather than position keeps the sharing when tracks were moved, added or
    // removed since the last capture.
    std::unordered_map<std::uint64_t, const TrackSnapshot*> previous_by_key;
    for (const TrackSnapshot& track : previous) previous_by_key.emplace(track.runtime_key, &track);
    std::vector<TrackSnapshot> snapshots;
    snapshots.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // A track without handles yet gets a key of its own.
        const std::uint64_t key = i < runtime_keys.size() ? runtime_keys[i] : fresh_track_runtime_key();
        const auto found = previous_by_key.find(key);
        snapshots.push_back(snapshot_track(tracks[i], key, found == previous_by_key.end() ? nullptr : found->second));
    }
    return snapshots;
}

LaunchSettingsPart snapshot_launch_settings(const std::map<std::uint64_t, PerformanceClipSettings>& settings,
                                            const LaunchSettingsPart& previous) {
    // The address of previous is never null, but the pointer it holds may be, and then the
    // settings are copied.
    return share_if_equal(settings, &previous);
}

Track track_from_snapshot(const TrackSnapshot& snapshot) {
    // Settings, notes and lanes are read without a null check, so the snapshot must come from
    // snapshot_track(); only the two blobs may be null. The settings were stored with empty lists,
    // which the lines below fill. The runtime key is not part of the track and stays with the
    // snapshot.
    Track track = *snapshot.settings;
    track.clips.reserve(snapshot.clips.size());
    for (const std::shared_ptr<const Clip>& clip : snapshot.clips) track.clips.push_back(*clip);
    track.midi_notes = *snapshot.midi_notes;
    track.automation_lanes = *snapshot.automation_lanes;
    track.plugin_state_component = blob_from(snapshot.plugin_state_component);
    track.plugin_state_controller = blob_from(snapshot.plugin_state_controller);
    return track;
}

}  // namespace velmora
