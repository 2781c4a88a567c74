// One frame of the arranger, in a fixed order: layout and wheel, the surfaces
// under the rows, the rows with their clips and regions, the canvas tools,
// the overlays and ruler, the track headers, then what the frame collected.

#include "app/arranger/arranger_view.h"

#include <imgui.h>

#include <algorithm>

#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/window_command_guard.h"
#include "app/arranger/arranger_menu_commands.h"
#include "app/arranger/arranger_tool_commands.h"
#include "app/arranger/clip_drag_commands.h"
#include "app/arranger/file_drop_commands.h"
#include "app/arranger/track_list_commands.h"
#include "app/performance/auto_slice_commands.h"
#include "app/shell/frame_update_commands.h"
#include "app/shell/theme_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

constexpr const char* kLoopMenuPopup = "arranger_loop_menu";

// The menus opened on a clip or on the ruler, while they stay open.
void draw_open_menus(DawApp& app, const ArrangerFrame& frame, ArrangerInputRecords& records) {
    if (ImGui::BeginPopup(kClipMenuPopup)) {
        if (app.arranger_input.clip_menu_target) {
            draw_clip_context_menu(app, app.arranger_input.clip_menu_target->clip_id,
                                   app.arranger_input.clip_menu_target->track, records);
        }
        ImGui::EndPopup();
    } else {
        app.arranger_input.clip_menu_target.reset();
    }
    if (ImGui::BeginPopup(kLoopMenuPopup)) {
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

// What the lane rows, headers and menus collected, in the frame's order
// around the selection changes.
void carry_out_menu_records(DawApp& app, const ArrangerInputRecords& records) {
    if (records.clip_delete) delete_clip_from_menu(app, *records.clip_delete);
    if (records.track_menu_action) carry_out_track_menu_action(app, *records.track_menu_action);
    if (records.track_move) move_track(app, records.track_move->from, records.track_move->to);
}

}  // namespace

void draw_arranger(DawApp& app) {
    ImGui::TextUnformatted("Arranger");
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    draw_clip_label_toggle(app);
    draw_arranger_snap_combo(app);
    // The layout is built before the rows draw from the project.
    if (draw_arranger_tools(app)) run_window_command(app, "Auto Performance", [&app] { build_auto_performance(app); });
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    const ArrangerRows rows = build_arranger_rows(app.project.tracks, app.expanded_tracks);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f));
    ImGui::InvisibleButton("arranger_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const CanvasRect canvas{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    app.arranger_input.arranger_canvas = canvas;

    app.arranger_input.arranger_regions.begin_frame(arranger_pointer_input());
    const ArrangerFrameInput input{arranger_keys(), arranger_wheel_input().pointer};
    const bool panning =
        apply_arranger_wheel(app.arranger_view, canvas, canvas.x0 + kHeaderColumnWidth, arranger_wheel_input());

    ArrangerLimitsInput limits;
    limits.canvas = canvas;
    limits.row_count = rows.rows.size();
    limits.content_end = arranger_content_end(app.project.tracks, app.cursor_beat);
    limits.cursor_beat = app.cursor_beat;
    // wired at merge: extra_height = piano_view_height while a clip is selected
    limits.extra_height = 0.0f;
    const ArrangerPainter painter{ImGui::GetWindowDrawList(), layout_arranger_frame(app.arranger_view, limits)};
    const ArrangerFrame& f = painter.frame;
    ImDrawList* list = painter.list;

    const RegionResponse canvas_response =
        app.arranger_input.arranger_regions.add(region_id("arranger_canvas"), canvas, RegionSense::ClickAndDrag);
    ArrangerFrameRecords records;
    ArrangerInputRecords input_records;
    {
        const ArrangerPainter::ClipScope clip(list, canvas);
        list->AddRectFilled({canvas.x0, canvas.y0}, {canvas.x1, canvas.y1}, IM_COL32(8, 9, 11, 255));
    }
    const RegionResponse ruler =
        app.arranger_input.arranger_regions.add(region_id("arranger_timeline"), f.ruler, RegionSense::Click);
    if (ruler.clicked && ruler.pointer) {
        seek_to_beat(app, pixel_to_beat(ruler.pointer->x, f.origin_x, f.pixels_per_beat));
        records.ruler_clicked = true;
    }
    if (ruler.secondary_clicked) {
        app.arranger_input.loop_menu_position = ruler.pointer;
        ImGui::OpenPopup(kLoopMenuPopup);
    }

    paint_arranger_underlay(app, painter);
    run_window_command(app, "Drop", [&] {
        handle_arranger_file_drops(app, f, rows, input.pointer, ImGui::IsMouseReleased(ImGuiMouseButton_Left));
    });

    ArrangerCursor cursor = draw_arranger_rows(app, painter, rows, records, input_records, input);

    CanvasToolInput tools;
    tools.canvas = canvas_response;
    tools.press_origin = app.arranger_input.arranger_regions.press_origin();
    tools.hover = input.pointer;
    tools.keys = input.keys;
    const std::vector<std::uint64_t> track_keys = track_runtime_keys(app.track_runtimes);
    tools.track_keys = track_keys;
    const CanvasToolOutcome outcome = run_canvas_tools(app.arranger_view, records, tools, f, rows, app.project.tracks);
    run_window_command(app, "Arranger tool", [&] {
        if (outcome.slice) slice_clips_across_tracks(app, *outcome.slice);
        if (outcome.draw_clip) add_drawn_midi_clip(app, *outcome.draw_clip);
    });

    {
        const ArrangerPainter::ClipScope clip(list, canvas);
        paint_arranger_overlay(app, painter, outcome.overlays);
    }
    paint_track_headers(app, painter, rows, input.pointer);
    handle_track_headers(app, f, rows, input.pointer, input_records);
    draw_open_menus(app, f, input_records);

    // A header's name area selects its track unless a clip took the click.
    if (input_records.track_click && !records.track_click) records.track_click = input_records.track_click;
    run_window_command(app, "Arranger edit", [&] {
        carry_out_menu_choices(app, input_records);
        apply_automation_point_writes(app, input_records.automation_points);
        apply_arranger_records(app, records);
        carry_out_menu_records(app, input_records);
        update_clip_drag(app, clip_drag_pointer(), f, rows);
    });

    if (panning && canvas_response.hovered) cursor = ArrangerCursor::Move;
    show_arranger_cursor(cursor);
}

}  // namespace velmora
