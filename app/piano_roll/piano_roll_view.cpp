// One frame of the piano roll, in a fixed order: layout and pointer regions,
// the frame's input, navigation, the frame record, painting, the values the
// shell reads, then the frame's edits.

#include "app/piano_roll/piano_roll_view.h"

#include <imgui.h>

#include <algorithm>

#include "app/arranger/arranger_view.h"
#include "app/piano_roll/lane_edit_commands.h"
#include "app/piano_roll/note_edit_commands.h"
#include "app/piano_roll/note_overlays_view.h"
#include "app/piano_roll/piano_keys.h"
#include "app/piano_roll/piano_lanes_view.h"
#include "app/piano_roll/piano_roll_commands.h"
#include "app/piano_roll/piano_roll_navigation.h"
#include "app/piano_roll/piano_roll_paint_view.h"
#include "app/shell/window_command_guard.h"

namespace velmora {

namespace {

// Translates the region layer's answer into the roll's own input type, where the plain click
// becomes the primary one. A region that is not added in a frame never passes through here and
// keeps its default RegionInput.
RegionInput region_input(const RegionResponse& response) {
    RegionInput in;
    in.hovered = response.hovered;
    in.clicked_primary = response.clicked;
    in.clicked_secondary = response.secondary_clicked;
    in.drag_started = response.drag_started;
    in.dragged = response.dragged;
    in.drag_stopped = response.drag_stopped;
    in.interaction = response.pointer;
    return in;
}

// The toolkit's input for the frame; called right after the canvas item.
PianoRollInput read_piano_roll_input(const PointerInput& pointer) {
    const ImGuiIO& io = ImGui::GetIO();
    const ArrangerKeys keys = arranger_keys();
    const WheelInput wheel = arranger_wheel_input();
    PianoRollInput in;
    in.pointer = pointer.position;
    in.pointer_delta = wheel.pointer_delta;
    in.wheel_x = wheel.scroll_delta.x;
    in.wheel_y = wheel.scroll_delta.y;
    in.zoom_factor = wheel.zoom_factor;
    in.alt = io.KeyAlt;
    in.ctrl = keys.ctrl;
    in.shift = keys.shift;
    in.b_key = keys.b_held;
    in.primary_down = keys.primary_down;
    in.middle_down = wheel.middle_down;
    // A release of any mouse button sets the flag, not just the left one.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) in.any_released = in.any_released || io.MouseReleased[b];
    return in;
}

}  // namespace

void draw_piano_roll(DawApp& app, std::optional<ClipLocation> location) {
    PianoRollState& state = app.piano_roll;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // At least 1 wide even in a squeezed panel, because InvisibleButton does not accept a zero
    // size.
    const float width = std::max(avail.x, 1.0f);
    const PianoRollLayout layout = piano_roll_layout({origin.x, origin.y}, width, std::max(avail.y, 0.0f));

    // One toolkit item claims the roll and the lanes; the regions inside
    // share its presses.
    const float height = std::max(layout.roll.height(), layout.lanes.y1 - layout.roll.y0);
    // InvisibleButton answers to the left button alone unless told otherwise, so the other two are
    // named for right clicks and middle drags.
    ImGui::InvisibleButton("piano_roll_canvas", ImVec2(width, height),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const PointerInput pointer = arranger_pointer_input();
    PianoRollInput input = read_piano_roll_input(pointer);

    RegionLayer& regions = state.piano_regions;
    // The layer gets the frame's pointer before any region is added. The press origin read next
    // serves the zoom handle and the note hit test below.
    regions.begin_frame(pointer);
    input.press_origin = regions.press_origin();
    input.roll = region_input(regions.add(region_id("piano_roll_region"), layout.roll, RegionSense::ClickAndDrag));
    // Without a lane strip no region is added for it, and the painting below skips it by the same
    // test.
    if (layout.lanes.height() > 0.0f) {
        input.lanes =
            region_input(regions.add(region_id("piano_lane_region"), layout.lanes, RegionSense::ClickAndDrag));
    }
    input.ruler = region_input(regions.add(region_id("piano_roll_timeline"), layout.ruler, RegionSense::Click));
    input.zoom_handle = region_input(
        regions.add(region_id("piano_zoom_handle"), zoom_handle_rect(layout.grid), RegionSense::ClickAndDrag));
    // The ruler counts by the pointer's position rather than by its region's answer, so the roll
    // is hovered there whichever region takes the pointer.
    const bool hovered =
        input.roll.hovered || input.lanes.hovered || (input.pointer && layout.ruler.contains(*input.pointer));

    // These three steps work on the view state before piano_grid_for reads it. Painting, hit
    // testing and edits then share one grid that already includes this frame's scrolling and
    // zooming.
    const bool moving = navigate_piano_roll(state, input, layout.grid, hovered);
    apply_piano_focus_beat(state, layout.grid);
    drag_zoom_handle(state, input.zoom_handle, input.pointer, regions.press_origin());

    PianoRollFrame frame;
    frame.layout = layout;
    frame.location = shown_midi_clip(app.project.tracks, location);
    // Points into the project's own tracks, so it is used only up to the painting; the edits at
    // the end get the frame instead. When it is null, the grid starts at beat 0 and the frame has
    // no clip id, scale box or hit.
    const Clip* clip = clip_at_location(app.project.tracks, frame.location);
    frame.grid = piano_grid_for(state, layout.grid, clip != nullptr ? clip->start_beats : 0.0f);
    if (clip != nullptr) {
        frame.clip_id = clip->id;
        // The scale box exists only while Alt is held. Its handle is added after the other regions
        // because its place depends on the grid built just above.
        if (input.alt) frame.scale_box = scale_box_for(clip->midi_notes, state.selected_notes, frame.grid);
        if (frame.scale_box) {
            input.scale_handle = region_input(
                regions.add(region_id("piano_scale_handle"), frame.scale_box->handle, RegionSense::ClickAndDrag));
        }
        // When a drag starts, the pointer may already have left the note that was pressed, so the
        // test uses the press origin. In other frames it uses the current position, which gives
        // the hover hit.
        const std::optional<CanvasPoint> hit_at =
            input.roll.drag_started && input.press_origin ? input.press_origin : input.pointer;
        if (hit_at) frame.hit = hit_test_notes(clip->midi_notes, frame.grid, *hit_at);
    }
    frame.key = key_under_pointer(frame.grid, layout.keys, input.pointer);
    // Copied only now, so that the frame also carries the scale handle's input filled in above.
    frame.input = input;

    ImDrawList& list = *ImGui::GetWindowDrawList();
    // Passing true intersects the rectangle with the window's own clipping. Within it later calls
    // paint over earlier ones, so the cursor and ruler end up above the notes and overlays.
    list.PushClipRect(ImVec2(layout.roll.x0, layout.roll.y0), ImVec2(layout.roll.x1, layout.roll.y1), true);
    paint_piano_grid(app, list, frame, clip);
    paint_note_edit_overlays(app, list, frame);
    paint_piano_cursor_and_ruler(app, list, frame);
    list.PopClipRect();
    if (layout.lanes.height() > 0.0f) {
        list.PushClipRect(ImVec2(layout.lanes.x0, layout.lanes.y0), ImVec2(layout.lanes.x1, layout.lanes.y1), true);
        paint_piano_lanes(app, list, frame);
        list.PopClipRect();
    }

    // draw_piano_side_panels clears this flag before drawing, so it stays false in a frame where
    // the roll is not shown.
    state.piano_roll_hovered = hovered;
    state.piano_roll_rect = piano_roll_area(layout);
    // The first match wins: navigation, then the zoom handle, the scale handle and last the note
    // under the pointer. Testing dragged as well as hovered keeps a handle's cursor while the
    // pointer is off it in mid-drag.
    if (moving) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    } else if (input.zoom_handle.hovered || input.zoom_handle.dragged) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    } else if (input.scale_handle.hovered || input.scale_handle.dragged) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    } else if (frame.hit) {
        // Near the right edge a drag resizes; elsewhere it moves (the toolkit
        // has no grab cursor: the hand stands for it).
        ImGui::SetMouseCursor(frame.hit->edge ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_Hand);
    }

    // Edits come after painting because the hit, the scale box and the grid were worked out from
    // the notes as they stood. What they change is painted in the next frame.
    run_window_command(app, "Piano roll", [&] {
        apply_ruler_seek(app, frame);
        apply_key_audition(app, frame);
        apply_note_editing(app, frame);
        apply_lane_editing(app, frame);
    });
}

}  // namespace velmora
