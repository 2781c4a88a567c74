// One frame of the arranger, in a fixed order: layout and wheel, the surfaces
// under the rows, the rows with their clips and regions, the canvas tools,
// the overlays and ruler, the track headers; what the frame recorded is
// carried out once it is drawn.

#include "app/arranger/arranger_view.h"

#include <imgui.h>

#include <algorithm>

#include "app/arranger/arranger_frame_commands.h"
#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/window_command_guard.h"
#include "app/performance/auto_slice_commands.h"
#include "app/shell/frame_update_commands.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr const char* kLoopMenuPopup = "arranger_loop_menu";

// The menus opened on a clip or on the ruler, while they stay open.
void draw_open_menus(DawApp& app, const ArrangerFrame& frame, ArrangerInputRecords& records) {
    if (ImGui::BeginPopup(kClipMenuPopup)) {
        // The target can outlive its clip: an undo or a deletion may remove the clip while the
        // menu is up, so the menu gets the clip's id and not a reference.
        if (app.arranger_input.clip_menu_target) {
            draw_clip_context_menu(app, app.arranger_input.clip_menu_target->clip_id,
                                   app.arranger_input.clip_menu_target->track, records);
        }
        ImGui::EndPopup();
    } else {
        // BeginPopup is false whenever the menu is not open, so the target lives only as long as
        // the menu. Code that sets the target must open the popup before this runs in the same
        // frame, or the target is lost here.
        app.arranger_input.clip_menu_target.reset();
    }
    if (ImGui::BeginPopup(kLoopMenuPopup)) {
        // Light grey stands in while no track is selected; otherwise the menu gets the selected
        // track's colour.
        OpaqueColor colour{200, 200, 200};
        if (app.selected_track) {
            const Rgba8 c = track_color_for(app, *app.selected_track);
            colour = {c.r, c.g, c.b};
        }
        draw_loop_menu(app, app.arranger_input.loop_menu_position, frame.origin_x, frame.pixels_per_beat, colour,
                       records);
        ImGui::EndPopup();
    }
}

}  // namespace

ArrangerFrameRequests draw_arranger_frame(DawApp& app) {
    ImGui::TextUnformatted("Arranger");
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    draw_clip_label_toggle(app);
    draw_arranger_snap_combo(app);
    // The layout is built before the rows draw from the project.
    if (draw_arranger_tools(app)) run_window_command(app, "Auto Performance", [&app] { build_auto_performance(app); });
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    ArrangerFrameRequests requests;
    // Built after the Auto Performance button has run, because that button may change the tracks
    // the rows are made from.
    requests.rows = build_arranger_rows(app.project.tracks, app.expanded_tracks);
    const ArrangerRows& rows = requests.rows;

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // ImGui asserts on an invisible button of zero width or height, so a collapsed window still
    // gets a canvas of one point.
    const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
    // One item spans the whole canvas and takes all three mouse buttons; which clip, ruler or
    // empty spot was hit is sorted out by the regions added below.
    ImGui::InvisibleButton("arranger_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const CanvasRect canvas{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    app.arranger_input.arranger_canvas = canvas;

    // The pointer reads refer to the canvas button, so no other ImGui item may come between it and
    // them.
    app.arranger_input.arranger_regions.begin_frame(arranger_pointer_input());
    const ArrangerFrameInput input{arranger_keys(), arranger_wheel_input().pointer};
    // The wheel changes the view before the layout reads it, so a zoom or scroll shows in this
    // same frame.
    const bool panning =
        apply_arranger_wheel(app.arranger_view, canvas, canvas.x0 + kHeaderColumnWidth, arranger_wheel_input());

    ArrangerLimitsInput limits;
    limits.canvas = canvas;
    limits.row_count = rows.rows.size();
    // The cursor counts as content too, so the end depends on where it stands as well as on the
    // clips.
    limits.content_end = arranger_content_end(app.project.tracks, app.cursor_beat);
    limits.cursor_beat = app.cursor_beat;
    // Room to scroll the rows above the piano roll that shows the selected clip.
    limits.extra_height = app.selected_clip ? app.piano_roll.piano_view_height : 0.0f;
    requests.frame = layout_arranger_frame(app.arranger_view, limits);
    const ArrangerPainter painter{ImGui::GetWindowDrawList(), requests.frame};
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;

    const RegionResponse canvas_response =
        app.arranger_input.arranger_regions.add(region_id("arranger_canvas"), canvas, RegionSense::ClickAndDrag);
    ArrangerFrameRecords& records = requests.records;
    ArrangerInputRecords& input_records = requests.input_records;
    {
        const ArrangerPainter::ClipScope clip(list, canvas);
        list->AddRectFilled({canvas.x0, canvas.y0}, {canvas.x1, canvas.y1}, IM_COL32(8, 9, 11, 255));
    }
    const RegionResponse ruler =
        app.arranger_input.arranger_regions.add(region_id("arranger_timeline"), f.ruler, RegionSense::Click);
    if (ruler.clicked && ruler.pointer) {
        // The seek is only recorded; the cursor stays where it is until the frame has been drawn.
        records.seek_beat = pixel_to_beat(ruler.pointer->x, f.origin_x, f.pixels_per_beat);
        records.ruler_clicked = true;
    }
    if (ruler.secondary_clicked) {
        // The click position is kept because the menu stays open over later frames while the mouse
        // moves on.
        app.arranger_input.loop_menu_position = ruler.pointer;
        ImGui::OpenPopup(kLoopMenuPopup);
    }

    paint_arranger_underlay(app, painter);
    requests.drop_pointer = input.pointer;
    requests.primary_released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);

    // The rows run before the tools, which receive the records the clips have just filled in.
    ArrangerCursor cursor = draw_arranger_rows(app, painter, rows, records, input_records, input);

    CanvasToolInput tools;
    tools.canvas = canvas_response;
    tools.press_origin = app.arranger_input.arranger_regions.press_origin();
    tools.hover = input.pointer;
    tools.keys = input.keys;
    // Running Draw MIDI and slice drags hold their tracks by key, so the tools need the current
    // keys to find where those tracks are now.
    const std::vector<std::uint64_t> track_keys = track_runtime_keys(app.track_runtimes);
    tools.track_keys = track_keys;
    const CanvasToolOutcome outcome = run_canvas_tools(app.arranger_view, records, tools, f, rows, app.project.tracks);
    requests.slice = outcome.slice;
    requests.draw_clip = outcome.draw_clip;

    {
        // A draw list paints in call order: the overlays land on top of the clips, and the headers
        // that follow cover whatever reaches under their column.
        const ArrangerPainter::ClipScope clip(list, canvas);
        paint_arranger_overlay(app, painter, outcome.overlays);
    }
    paint_track_headers(app, painter, rows, input.pointer);
    handle_track_headers(app, f, rows, input.pointer, input_records);
    draw_open_menus(app, f, input_records);

    // A header's name area selects its track unless a clip took the click.
    if (input_records.track_click && !records.track_click) records.track_click = input_records.track_click;
    requests.drag_pointer = clip_drag_pointer();

    // Panning overrides the cursor the clips asked for, but only over the canvas.
    if (panning && canvas_response.hovered) cursor = ArrangerCursor::Move;
    show_arranger_cursor(cursor);
    return requests;
}

// The frame is complete before its requests are carried out, so an edit cannot move or delete
// tracks and clips while the rows are still being drawn from them.
void draw_arranger(DawApp& app) { carry_out_arranger_frame(app, draw_arranger_frame(app)); }

}  // namespace velmora
