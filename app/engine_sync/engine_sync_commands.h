#pragma once
// Pushes the project's tracks, mixer settings, meter layout, routes and loop
// range to the engine, which never reads the project directly, and the
// track handles as the list live playback and MIDI input play. Each shared
// list is locked on its own and only while it is replaced or resized.

#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_change.h"

namespace velmora {

// The engine learns exactly what the change names; only the edit path
// (edit_project) and the steps that replace or start the whole project call it.
void publish_engine_change(DawApp& app, const EngineChange& change);

void reconcile_track_links(DawApp& app);

void sync_tracks_to_engine(DawApp& app);

MasterCompSettings snapshot_master_settings(DawApp& app);

// One meter slot per track, one effect meter per effect.
void sync_engine_meter_slots(DawApp& app);

// Level, mute and solo of every track to the engine, then reconcile_track_links.
void publish_track_mix_settings(DawApp& app);

// The track handles as they stand (instances included) become the list
// the output callback and MIDI input play from their next block or
// message on. Whatever changes `track_runtimes` calls it afterwards.
void publish_track_list(DawApp& app);

// The loop range as sample positions; 0 and 0 when no loop is set.
void publish_loop_range(DawApp& app);

bool song_follows_transport(const DawApp& app);

}  // namespace velmora
