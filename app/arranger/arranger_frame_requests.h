#pragma once
// Everything one arranger frame recorded while it was drawn: the clicks and
// drags of its regions, the menus' choices, the tools' edits and the pointer
// as the drops and the running clip drag read it. The arranger's frame
// commands carry it out once the canvas is drawn.

#include <optional>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/arranger_input_records.h"
#include "app/arranger/arranger_tools.h"
#include "app/arranger/clip_drag_update.h"

namespace velmora {

struct ArrangerFrameRequests {
    // The geometry the frame was drawn with; the requests' positions are in it.
    ArrangerFrame frame;
    ArrangerRows rows;
    ArrangerFrameRecords records;
    ArrangerInputRecords input_records;
    std::optional<SliceRequest> slice;
    std::optional<DrawClipRequest> draw_clip;
    // Where files dropped this frame land, and whether the primary button
    // went up (a drag from the file sidebar drops on release).
    std::optional<CanvasPoint> drop_pointer;
    bool primary_released = false;
    ClipDragPointer drag_pointer;
};

}  // namespace velmora
