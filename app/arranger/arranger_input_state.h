#pragma once
// What the arranger's input holds between frames: pointer regions, open
// menus, drags from the headers, file drops and frame times.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/arranger/arranger_input_records.h"
#include "app/arranger/file_drop_jobs.h"
#include "app/shell/region_layer.h"
#include "app/arranger/arranger_tools.h"

namespace velmora {

struct ArrangerInputState {
    // The arranger's pointer regions, judged against the previous frame's.
    RegionLayer arranger_regions;
    // The clip whose context menu is open, and where the pointer was when
    // the ruler's loop menu opened (none: it was not known).
    std::optional<ClipRef> clip_menu_target;
    std::optional<CanvasPoint> loop_menu_position;
    // Where the last frame put the arranger's canvas (below its control rows).
    CanvasRect arranger_canvas;
    std::optional<std::size_t> track_drag_source;
    // Entries dropped on the window from outside, in the order the toolkit
    // lists them: a path each, none for an entry that is not a file. The
    // window's drop callback appends; the arranger takes them all in the frame
    // it draws, and the per-frame update empties what no arranger took, so a
    // drop on another view is ignored.
    std::vector<std::optional<std::string>> pending_file_drops;
    // The track whose header menu is open, by its handle key.
    std::optional<std::uint64_t> track_menu_track_key;
    // Dropped audio files being imported by a background thread.
    FileDropJobs file_drops;
    float arranger_ms = 0.0f;
    float arranger_max_ms = 0.0f;
};

}  // namespace velmora
