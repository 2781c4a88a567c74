// The note editing's marks over the grid: the selection's scale box with its
// handle while Alt is held, and the box selection's rectangle while it is
// dragged.

#include "app/piano_roll/note_overlays_view.h"

#include <imgui.h>

#include <algorithm>

namespace velmora {

namespace {

ImVec2 vec(float x, float y) { return {x, y}; }

constexpr float kHandleRadius = 5.0f;

}  // namespace

void paint_note_edit_overlays(const DawApp& app, ImDrawList& painter, const PianoRollFrame& frame) {
    const PianoRollInput& in = frame.input;
    if (in.alt && frame.scale_box) {
        const CanvasRect& box = frame.scale_box->box;
        painter.AddRect(vec(box.x0, box.y0), vec(box.x1, box.y1), IM_COL32(235, 240, 245, 255), 2.0f, 0, 1.4f);
        const CanvasRect& handle = frame.scale_box->handle;
        const ImVec2 centre = vec((handle.x0 + handle.x1) * 0.5f, (handle.y0 + handle.y1) * 0.5f);
        painter.AddCircleFilled(centre, kHandleRadius, IM_COL32(210, 230, 255, 255));
        painter.AddCircle(centre, kHandleRadius, IM_COL32(40, 60, 90, 255), 0, 1.0f);
    }
    const std::optional<CanvasPoint> pointer = in.roll.interaction ? in.roll.interaction : in.pointer;
    const std::optional<CanvasPoint>& start = app.piano_roll.box_select_start;
    if (start && pointer && in.roll.dragged) {
        const ImVec2 min = vec(std::min(start->x, pointer->x), std::min(start->y, pointer->y));
        const ImVec2 max = vec(std::max(start->x, pointer->x), std::max(start->y, pointer->y));
        painter.AddRect(min, max, IM_COL32(120, 170, 255, 255), 0.0f, 0, 1.2f);
        painter.AddRectFilled(min, max, IM_COL32(80, 120, 200, 40));
    }
}

}  // namespace velmora
