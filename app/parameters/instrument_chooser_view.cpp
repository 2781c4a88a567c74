/*
 * Draws the buttons on one line and only reports the click, in the form carry_out_chooser_action
 * takes; should two buttons report a click in one frame, the one drawn later wins.
 */
#include "app/parameters/instrument_chooser_view.h"

#include <imgui.h>

#include "app/parameters/param_icon_button_view.h"

namespace velmora {

ChooserAction draw_instrument_chooser(DawApp& app) {
    ChooserAction action = ChooserAction::None;
    if (param_icon_button(app, "##choose_instrument", "folder-plus.svg", "Choose")) action = ChooserAction::Choose;
    ImGui::SameLine();
    if (param_icon_button(app, "##open_instrument_ui", "external-link.svg", "Open UI")) action = ChooserAction::OpenUi;
    ImGui::SameLine();
    if (param_icon_button(app, "##clear_instrument", "x.svg", "Clear")) action = ChooserAction::Clear;
    return action;
}

}  // namespace velmora
