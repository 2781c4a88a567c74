#pragma once
// How a new track list passes from the UI to the running output callback
// without either waiting for the other: read-copy-update. The UI puts a
// fresh list in the engine's slot and parks the one it replaces among the
// engine's retired handles, which it releases once nobody else holds them;
// the callback only try_locks the slot and copies the handle. So the audio
// thread never waits, allocates, nor drops the last reference to a list
// (and with it to the instances it names).

#include <cstddef>
#include <vector>

#include "app/mix/engine_handles.h"
#include "app/mix/live_track_list.h"

namespace velmora {

// Makes the list for `tracks` (for blocks of up to `frames` frames), starts
// its copies of the mix settings, routes and launched clips from the
// engine's current ones, so a first block that finds those lists busy still
// plays each track with its own settings, and publishes it. Returns it.
LiveTrackListHandle publish_live_tracks(EngineHandles& engine, const std::vector<TrackRuntime>& tracks,
                                        std::size_t frames);

// The callback's side, at the start of a block: moves `held` on to the
// published list when the slot is free and holds another one. What the mix
// carries from block to block (the sidechain envelopes) goes along. True
// when it moved.
bool adopt_newest_live_tracks(EngineHandles& engine, LiveTrackListHandle& held);

}  // namespace velmora
