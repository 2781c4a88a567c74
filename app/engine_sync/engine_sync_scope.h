#pragma once
// What the engine must learn after an edit of the project: nothing, or one
// track's notes or lanes.

#include <cstddef>

namespace velmora {

struct EngineSyncScope {
    enum class Kind { Nothing, TrackNotes, TrackAutomation };
    Kind kind = Kind::Nothing;
    std::size_t track = 0;

    static EngineSyncScope none() { return {}; }
    static EngineSyncScope track_notes(std::size_t t) { return {Kind::TrackNotes, t}; }
    static EngineSyncScope track_automation(std::size_t t) { return {Kind::TrackAutomation, t}; }
};

}  // namespace velmora
