/*
 * Builds each frame of the application: state updates first, then the panels, plug-in editors and
 * dialogs. The top panels are stacked by the height each one reports, and the space below is
 * shared out from the left and right edges inward, so the central view gets what remains. Panel
 * widths live in the app's frame layout and are fitted before use. The menu, the transport bar and
 * the info panel return what was asked of them, and it is carried out after their panel has ended.
 * The panels and dialogs draw through draw_guarded, which closes windows left open by a failed
 * command.
 */
#include "app/shell/main_frame_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/arranger/arranger_view.h"
#include "app/core/logging.h"
#include "app/piano_roll/piano_side_panels_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/edge_splitter_view.h"
#include "app/export/export_dialog_view.h"
#include "app/shell/menu_bar_view.h"
#include "app/shell/modal_windows_view.h"
#include "app/shell/plugin_editor_view.h"
#include "app/shell/project_info_panel_view.h"
#include "app/shell/shortcuts_view.h"
#include "app/shell/theme_view.h"
#include "app/transport/transport_bar_view.h"
#include "app/shell/view_tabs_view.h"
#include "app/shell/window_command_guard.h"
#include "app/project_commands/autosave_commands.h"
#include "app/export/export_dialog_commands.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/frame_update_commands.h"
#include "app/shell/plugin_editor_frame.h"
#include "app/shell/menu_commands.h"
#include "app/shell/plugin_editor_service_commands.h"
#include "app/shell/shortcut_commands.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/transport_bar_commands.h"

namespace velmora {

namespace {

// Panels are laid out by this file every frame; the user never moves them
// and clicking one must not raise it over a neighbour's popups.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// Begin of a borderless, square panel window; End is the caller's.
void begin_panel(const char* name, ImGuiWindowFlags extra_flags = 0) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(name, nullptr, kPanelFlags | extra_flags);
    // Begin has already read both values, so popping them here lets windows opened inside the
    // panel keep the theme's own.
    ImGui::PopStyleVar(2);
}

// A full-width panel at `top` whose height fits its content; returns that
// height.
template <class Draw>
float top_panel(const char* name, float top, Draw&& draw) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + top));
    // Equal minimum and maximum widths pin the panel to the viewport's width, while the open
    // height range leaves the height to auto-resize.
    ImGui::SetNextWindowSizeConstraints(ImVec2(viewport->Size.x, 0.0f), ImVec2(viewport->Size.x, FLT_MAX));
    begin_panel(name, ImGuiWindowFlags_AlwaysAutoResize);
    std::forward<Draw>(draw)();
    const float height = ImGui::GetWindowHeight();
    ImGui::End();
    return height;
}

// A side panel over `rect` with its splitter on the inner edge.
template <class Draw>
void side_panel(const char* name, const CanvasRect& rect, bool splitter_on_right, float& width, Draw&& draw) {
    ImGui::SetNextWindowPos(ImVec2(rect.x0, rect.y0));
    ImGui::SetNextWindowSize(ImVec2(rect.width(), rect.height()));
    begin_panel(name);
    // The rectangle was worked out from the old width and does not change here, so a dragged width
    // takes effect in the next frame.
    edge_splitter(rect, splitter_on_right, width);
    std::forward<Draw>(draw)();
    ImGui::End();
}

// Each shown side panel within its limits, leaving the central view room.
void fit_side_panels(const DawApp& app, MainFrameLayout& layout, float window_width) {
    layout.mixer_panel_width = std::clamp(layout.mixer_panel_width, kMixerPanelMinWidth, kMixerPanelMaxWidth);
    const float mixer = app.window.show_mixer ? layout.mixer_panel_width : 0.0f;
    // With all three panels shown in a 500-point window and the mixer at 200, room is 500 - 200 -
    // 120 = 180. The browser may take 180 - 60 = 120, so its default 220 becomes 120; the info
    // panel is then left 60 and the central view its 120.
    const float room = window_width - mixer - kCentralPanelMinWidth;
    const float browser_room = room - (app.info_windows.show_project_info ? kSidePanelMinWidth : 0.0f);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. The result replaces the stored width, so a panel squeezed by a narrow window does
    // not widen again by itself here.
    layout.project_browser_width =
        std::clamp(layout.project_browser_width, kSidePanelMinWidth, std::max(kSidePanelMinWidth, browser_room));
    const float info_room = room - (app.window.show_sidebar ? layout.project_browser_width : 0.0f);
    layout.info_panel_width =
        std::clamp(layout.info_panel_width, kSidePanelMinWidth, std::max(kSidePanelMinWidth, info_room));
}

// ImGui marks a missing mouse with huge negative coordinates; those become nullopt instead of
// passing for a position.
std::optional<std::pair<float, float>> pointer_position() {
    if (!ImGui::IsMousePosValid()) return std::nullopt;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    return std::pair(pointer.x, pointer.y);
}

// Only the arranger is timed; every other view clears the measurement, so a time from an earlier
// frame does not stay behind. Parameters and PianoRoll share one drawing function and differ in
// its two flags.
void draw_central_view(DawApp& app) {
    switch (app.window.central_view) {
        case CentralView::Arranger: {
            const auto start = std::chrono::steady_clock::now();
            draw_arranger(app);
            record_arranger_time(app, start);
            return;
        }
        case CentralView::Parameters:
            clear_arranger_time(app);
            draw_piano_side_panels(app, true, false);
            return;
        case CentralView::PianoRoll:
            clear_arranger_time(app);
            draw_piano_side_panels(app, false, true);
            return;
        case CentralView::NodeEditor:
            clear_arranger_time(app);
            // later issue: draw_node_editor_view
            return;
        case CentralView::Performance:
            clear_arranger_time(app);
            // later issue: draw_performance_panel
            return;
    }
}

void log_recovered_call(void*, const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The text goes in as an argument, so braces in it are not read as format fields; vsnprintf
    // has cut it to 255 characters at most.
    log_target(kLogDawApp)->debug("{}", text);
}

// Buttons in panels and dialogs act while they draw. A command that throws
// there is reported by the command guard, and leaves windows begun but not
// ended: the toolkit's own recovery ends those opened since `draw` began, so
// the frame completes and the window keeps running.
template <class Draw>
void draw_guarded(DawApp& app, Draw&& draw) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    // Windows above this depth were begun by `draw`. If it throws inside a child of a panel, with
    // depth 1 before, the stack holds 3: EndChild brings it to 2, End to 1, and the loop stops.
    const int depth = context.CurrentWindowStack.Size;
    if (run_window_command(app, "Command", std::forward<Draw>(draw))) return;
    while (context.CurrentWindowStack.Size > depth) {
        // This closes what is still open inside the current window, such as tables, groups and
        // pushed ids, but not the window itself, which needs the matching End or EndChild below.
        ImGui::ErrorCheckEndWindowRecover(log_recovered_call);
        if (context.CurrentWindow->Flags & ImGuiWindowFlags_ChildWindow) {
            ImGui::EndChild();
        } else {
            ImGui::End();
        }
    }
}

}  // namespace

void draw_main_frame(DawApp& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    float top = 0.0f;
    MenuBarRequest menu_request;
    top += top_panel(kMenuBarPanel, top, [&] { menu_request = menu_bar(app); });
    carry_out_menu_request(app, menu_request);
    top += top_panel(kViewTabsPanel, top, [&] {
        view_tabs_row(app);
    });
    update_piano_roll_hovered(app, pointer_position());
    if (app.window.show_transport) {
        // The meter shows the output's peak as this frame finds it.
        update_master_meter(app);
        TransportBarRequests transport;
        top += top_panel(kToolbarPanel, top, [&] { transport = draw_transport_bar(app); });
        carry_out_transport_bar_requests(app, transport);
    }

    MainFrameLayout& layout = app.window.frame_layout;
    fit_side_panels(app, layout, viewport->Size.x);
    const float panel_top = viewport->Pos.y + top;
    const float panel_height = std::max(viewport->Size.y - top, 0.0f);
    float left = viewport->Pos.x;
    float right = viewport->Pos.x + viewport->Size.x;
    if (app.window.show_sidebar) {
        const CanvasRect rect{left, panel_top, left + layout.project_browser_width, panel_top + panel_height};
        side_panel(kProjectBrowserPanel, rect, true, layout.project_browser_width, [] {
            // later issue: draw_file_sidebar
        });
        // Uses the drawn rectangle, not the stored width, which the splitter may have changed
        // meanwhile; otherwise the central view would overlap the panel or leave a gap for a
        // frame.
        left += rect.width();
    }
    if (app.window.show_mixer) {
        const CanvasRect rect{right - layout.mixer_panel_width, panel_top, right, panel_top + panel_height};
        side_panel(kMixerPanel, rect, false, layout.mixer_panel_width, [] {
            // later issue: draw_mixer_panel
        });
        right -= rect.width();
    }
    if (app.info_windows.show_project_info) {
        const CanvasRect rect{right - layout.info_panel_width, panel_top, right, panel_top + panel_height};
        std::optional<std::size_t> clicked_track;
        side_panel(kInfoPanel, rect, false, layout.info_panel_width,
                   [&] { clicked_track = draw_project_info_panel(app); });
        if (clicked_track) select_track_from_info_panel(app, *clicked_track);
        right -= rect.width();
    }

    ImGui::SetNextWindowPos(ImVec2(left, panel_top));
    // Minimum widths can exceed a very narrow window: at 300 points, 200 + 60 + 60 leaves -20,
    // which is raised to 0.
    ImGui::SetNextWindowSize(ImVec2(std::max(right - left, 0.0f), panel_height));
    begin_panel(kCentralPanel);
    draw_central_view(app);
    ImGui::End();
}

FrameRequests update_frame(DawApp& app, const WindowReport& report) {
    FrameRequests requests = begin_frame(app, report);
    apply_theme(app);
    paint_background(app);
    update_live_playback(app, ImGui::GetTime());
    handle_shortcuts(app);
    autosave_tick(app);
    // Panels, dialogs and the export window are each guarded on their own, so a command that
    // throws in one does not keep the others from being drawn.
    draw_guarded(app, [&] { draw_main_frame(app); });
    // A drop on a view that takes none is ignored.
    app.arranger_input.pending_file_drops.clear();
    service_plugin_editors(app);
    // The plug-in editor's window, after the central view and before the
    // dialogs.
    if (update_plugin_editor(app, requests)) carry_out_plugin_ui_requests(app, draw_plugin_ui_window(app), requests);
    draw_guarded(app, [&] { show_modal_windows(app); });
    finish_frame(app, requests);
    draw_guarded(app, [&] {
        prepare_export_window(app, requests);
        if (const std::optional<ExportDialogRequests> asked = draw_export_window(app)) {
            carry_out_export_dialog_requests(app, *asked, requests);
        }
    });
    return requests;
}

}  // namespace velmora
