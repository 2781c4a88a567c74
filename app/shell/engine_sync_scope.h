#pragma once
// What the engine must learn after an edit of the project: nothing, one
// track's notes, lanes or mixer values, or every track.

#include <cstddef>

namespace velmora {

struct EngineSyncScope {
    enum class Kind { Nothing, TrackNotes, TrackAutomation, TrackMix, AllTracks };
    Kind kind = Kind::Nothing;
    std::size_t track = 0;

    static EngineSyncScope none() { return {}; }
    static EngineSyncScope track_notes(std::size_t t) { return {Kind::TrackNotes, t}; }
    static EngineSyncScope track_automation(std::size_t t) { return {Kind::TrackAutomation, t}; }
    static EngineSyncScope track_mix() { return {Kind::TrackMix, 0}; }
    static EngineSyncScope all_tracks() { return {Kind::AllTracks, 0}; }
};

}  // namespace velmora
