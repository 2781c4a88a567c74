#include "app/shell/plugin_editor_view.h"

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/plugin_editor_frame.h"

namespace velmora {

bool draw_plugin_ui_window(DawApp& app) {
    ImGui::TextUnformatted("Plugin editor is in a native window.");
    if (dialog_icon_button(app, "external-link.svg", "Bring To Front")) bring_plugin_editor_to_front(app);
    return dialog_icon_button(app, "x.svg", "Close Editor");
}

void manage_plugin_windows(DawApp& app, FrameRequests& requests) {
    if (!update_plugin_editor(app, requests)) return;
    bool open = app.plugin_editors.plugin_ui_open;
    bool close_clicked = false;
    ImGui::SetNextWindowSize(ImVec2(520.0f, 200.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Plugin UI", &open)) close_clicked = draw_plugin_ui_window(app);
    ImGui::End();
    if (close_clicked) {
        close_plugin_editor_clicked(app, requests);
        open = false;
    }
    settle_plugin_ui_flag(app, open, requests);
}

}  // namespace velmora
