/*
 * Draws the ImGui window that stands in for the native plug-in editor and only records what was
 * pressed; the editor itself is left unchanged until the returned requests are carried out.
 */
#include "app/shell/plugin_editor_view.h"

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"

namespace velmora {

PluginUiRequests draw_plugin_ui_window(DawApp& app) {
    PluginUiRequests requests;
    requests.open = app.plugin_editors.plugin_ui_open;
    ImGui::SetNextWindowSize(ImVec2(520.0f, 200.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Plugin UI", &requests.open)) {
        ImGui::TextUnformatted("Plugin editor is in a native window.");
        requests.bring_to_front = dialog_icon_button(app, "external-link.svg", "Bring To Front");
        requests.close_editor = dialog_icon_button(app, "x.svg", "Close Editor");
    }
    // ImGui needs End even when Begin returned false, as for a collapsed window.
    ImGui::End();
    return requests;
}

}  // namespace velmora
