#pragma once
// What the arranger's clip, loop and track header menus do, and the points
// written on automation-lane rows, carried out after the arranger drew them.

#include "app/shell/daw_app.h"
#include "app/arranger/loop_points.h"

namespace velmora {

// Points written on automation-lane rows, in order, into the project
// (marked changed) and the engine; points of a lane that is gone are dropped.
void apply_automation_point_writes(DawApp& app, std::span<const AutomationPointWrite> points);

// A track header menu's choice.
void carry_out_track_menu_action(DawApp& app, const TrackMenuAction& action);

// The clip menu: "Clone Clip" clones the selection when it holds the
// clip, else the clip alone; "Delete Clip" deletes it as one undo step
// and takes it out of the selection.
void clone_clips_from_menu(DawApp& app, std::uint64_t clip_id);

void delete_clip_from_menu(DawApp& app, std::uint64_t clip_id);

// The loop menu's choice with the pointer at the beat.
void choose_loop_menu_item(DawApp& app, LoopMenuItem item, float beat);

// The clip menu's Clone, Make Unique or Merge, then the loop menu's item,
// as the menus recorded them in this frame.
void carry_out_menu_choices(DawApp& app, const ArrangerInputRecords& records);

}  // namespace velmora
