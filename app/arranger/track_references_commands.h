#pragma once
// Track indices held outside the track list follow their tracks when the
// list changes; those of a removed track are dropped, so nothing goes on
// naming whichever track now sits at the old position.

#include "app/shell/daw_app.h"
#include "app/model/track_list_change.h"

namespace velmora {

// Selections, drags, the plug-in editor, the active track, MIDI learn and
// the recording follow their tracks; those of a removed track are dropped.
void remap_track_references(DawApp& app, const TrackListChange& change);

// The editor's targets after one track's effect list changed (`slot_change`
// indexes its slots): the commands that insert, remove or move effects
// call it; the editor of a removed effect is closed.
void remap_editor_effect_slots(DawApp& app, std::size_t track, const TrackListChange& slot_change);

void remap_plugin_editor(DawApp& app, const EditorTargetRemap& remap);

}  // namespace velmora
