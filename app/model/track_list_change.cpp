/*
 * Keeps everything that refers to a track by its index correct when the track list changes. One
 * function holds the index arithmetic for a single insert, remove or move; the others apply it to
 * optional indices, editor targets, sets and routes, and to effect slots as well. An empty result
 * means that the thing referred to is gone.
 */
#include "app/model/track_list_change.h"

namespace velmora {

std::optional<std::size_t> remap_track_index(std::size_t index, const TrackListChange& change) {
    const std::size_t from = change.from;
    const std::size_t to = change.to;
    switch (change.kind) {
        // Inserting at 2 leaves index 1 alone and turns 2 into 3, so a track at the insert
        // position moves up.
        case TrackListChange::Kind::Insert: return index >= to ? index + 1 : index;
        case TrackListChange::Kind::Remove:
            if (index == from) return std::nullopt;
            return index > from ? index - 1 : index;
        case TrackListChange::Kind::Move:
            // Here "to" is the position after the move. Moving 1 to 3 sends 1 to 3, 2 to 1 and 3
            // to 2; moving 3 to 1 sends 3 to 1, 1 to 2 and 2 to 3. Indices outside that span stay.
            if (index == from) return to;
            if (from < to && from < index && index <= to) return index - 1;
            if (from > to && to <= index && index < from) return index + 1;
            return index;
    }
    return index;
}

// No index in gives none out, so the result does not tell an unset index from a removed track.
std::optional<std::size_t> remap_track_index(std::optional<std::size_t> index, const TrackListChange& change) {
    if (!index) return std::nullopt;
    return remap_track_index(*index, change);
}

std::optional<PluginEditorTarget> remap_track_index(const PluginEditorTarget& target, const TrackListChange& change) {
    const std::optional<std::size_t> track = remap_track_index(target.track(), change);
    if (!track) return std::nullopt;
    return target.kind() == PluginEditorTarget::Kind::Instrument ? PluginEditorTarget::instrument(*track)
                                                                 : PluginEditorTarget::effect(*track, target.slot());
}

std::optional<PluginEditorTarget> remap_effect_slot(const PluginEditorTarget& target, std::size_t track,
                                                    const TrackListChange& slot_change) {
    // Targets on other tracks and instrument targets do not depend on this chain. The change
    // counts effect slots here, not tracks.
    if (target.kind() != PluginEditorTarget::Kind::Effect || target.track() != track) return target;
    const std::optional<std::size_t> slot = remap_track_index(target.slot(), slot_change);
    if (!slot) return std::nullopt;
    return PluginEditorTarget::effect(track, *slot);
}

std::set<std::size_t> remap_track_indices(const std::set<std::size_t>& indices, const TrackListChange& change) {
    std::set<std::size_t> remapped;
    for (const std::size_t index : indices) {
        // Different surviving indices land on different positions, so the set shrinks only by a
        // removed track.
        if (const std::optional<std::size_t> landed = remap_track_index(index, change)) remapped.insert(*landed);
    }
    return remapped;
}

std::vector<NodeRouteLink> remap_node_routes(const std::vector<NodeRouteLink>& routes, const TrackListChange& change) {
    std::vector<NodeRouteLink> remapped;
    // Works on a copy of each route, so its other fields carry over unchanged.
    for (NodeRouteLink route : routes) {
        const std::optional<std::size_t> from = remap_track_index(static_cast<std::size_t>(route.from_track), change);
        const std::optional<std::size_t> to = remap_track_index(static_cast<std::size_t>(route.to_track), change);
        // A route needs both ends, so removing either track drops it.
        if (!from || !to) continue;
        route.from_track = *from;
        route.to_track = *to;
        remapped.push_back(route);
    }
    return remapped;
}

void renumber_clip_tracks(std::vector<Track>& tracks) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        for (Clip& clip : tracks[i].clips) clip.track = i;
    }
}

void apply_track_list_change(ProjectState& project, const TrackListChange& change, std::optional<Track> inserted) {
    // The list changes first, because the clips are renumbered from the tracks' new positions.
    // Indices kept outside the project are not touched here and need the same change applied to
    // them.
    apply_track_list_change(project.tracks, change, std::move(inserted));
    project.node_routes = remap_node_routes(project.node_routes, change);
    renumber_clip_tracks(project.tracks);
}

}  // namespace velmora
