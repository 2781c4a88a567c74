#pragma once
// What an arranger frame recorded, carried out once its canvas is drawn.

#include "app/arranger/arranger_frame_requests.h"

namespace velmora {

struct DawApp;

// In the order the frame met them: the ruler's seek, the dropped files, a
// double-click's Piano Roll and a clip drag's start, the tools' slice and
// drawn clip, the menus' choices and lane points, the selection, the menus'
// track and clip edits, then one step of the running clip drag (which a
// drag started this frame takes at once).
void carry_out_arranger_frame(DawApp& app, ArrangerFrameRequests requests);

}  // namespace velmora
