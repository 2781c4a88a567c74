#pragma once
// One change of a project's track list (a track inserted, removed or moved)
// and where a track index held elsewhere lands after it. Every holder of a
// track index (routes, clips, selections, the editor window, MIDI learn, a
// recording) goes through the same mapping, so none is left naming another
// track than the one it meant.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/model/node_route.h"
#include "app/model/plugin_entry.h"
#include "app/model/project.h"
#include "app/model/track.h"

namespace velmora {

struct TrackListChange {
    enum class Kind { Insert, Remove, Move };
    Kind kind = Kind::Insert;
    std::size_t from = 0;  // Remove, Move: the index the track had
    std::size_t to = 0;    // Insert, Move: the index it has now

    static TrackListChange inserted(std::size_t at) { return {Kind::Insert, 0, at}; }
    static TrackListChange removed(std::size_t at) { return {Kind::Remove, at, 0}; }
    static TrackListChange moved(std::size_t from, std::size_t to) { return {Kind::Move, from, to}; }

    bool operator==(const TrackListChange&) const = default;
};

// Where the index lands; none when it named the removed track.
std::optional<std::size_t> remap_track_index(std::size_t index, const TrackListChange& change);

// None stays none.
std::optional<std::size_t> remap_track_index(std::optional<std::size_t> index, const TrackListChange& change);

// The same editor of the track at its new index; none when the track was removed.
std::optional<PluginEditorTarget> remap_track_index(const PluginEditorTarget& target, const TrackListChange& change);

// The same editor after a change of one track's effect list (the change's
// indices are effect slots); none when it showed the removed effect. Other
// tracks' editors and instrument editors stay.
std::optional<PluginEditorTarget> remap_effect_slot(const PluginEditorTarget& target, std::size_t track,
                                                    const TrackListChange& slot_change);

std::set<std::size_t> remap_track_indices(const std::set<std::size_t>& indices, const TrackListChange& change);

// Routes to or from a removed track are dropped; the others follow their tracks.
std::vector<NodeRouteLink> remap_node_routes(const std::vector<NodeRouteLink>& routes, const TrackListChange& change);

// Each clip's `track` becomes the index of the track holding it.
void renumber_clip_tracks(std::vector<Track>& tracks);

// Applies the change to a list kept in track order and returns the removed
// item. An insert or a move past the end appends. Serves the project's
// tracks and the engine's per-track handles alike, so both keep one order.
template <class T>
std::optional<T> apply_track_list_change(std::vector<T>& items, const TrackListChange& change,
                                         std::optional<T> inserted = std::nullopt) {
    const auto at = [&](std::size_t index) { return items.begin() + static_cast<std::ptrdiff_t>(index); };
    switch (change.kind) {
        case TrackListChange::Kind::Insert:
            if (inserted) items.insert(at(std::min(change.to, items.size())), std::move(*inserted));
            return std::nullopt;
        case TrackListChange::Kind::Remove: {
            if (change.from >= items.size()) return std::nullopt;
            std::optional<T> removed(std::move(items[change.from]));
            items.erase(at(change.from));
            return removed;
        }
        case TrackListChange::Kind::Move: {
            if (change.from >= items.size()) return std::nullopt;
            T item = std::move(items[change.from]);
            items.erase(at(change.from));
            items.insert(at(std::min(change.to, items.size())), std::move(item));
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The project's side of the change: its tracks, the routes between them and
// each clip's track number.
void apply_track_list_change(ProjectState& project, const TrackListChange& change,
                             std::optional<Track> inserted = std::nullopt);

}  // namespace velmora
