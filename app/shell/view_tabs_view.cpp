/*
 * Draws one row of clickable labels and writes the clicks straight into the application's window
 * state. The first group flips independent flags, while the second picks a single central view.
 */
#include "app/shell/view_tabs_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

struct ViewTab {
    const char* caption;
    CentralView view;
};

constexpr ViewTab kViewTabs[] = {
    {"Arranger", CentralView::Arranger},       {"Parameters", CentralView::Parameters},
    {"Piano Roll", CentralView::PianoRoll},    {"Node Editor", CentralView::NodeEditor},
    {"Performance", CentralView::Performance},
};

bool selectable_label(const char* caption, bool selected) {
    // Given the caption's own size, because a selectable of default width fills the rest of the
    // row and leaves no room for the next label.
    return ImGui::Selectable(caption, selected, 0, ImGui::CalcTextSize(caption));
}

// A label that flips its flag on each click.
void toggle(const char* caption, bool& flag) {
    ImGui::SameLine();
    if (selectable_label(caption, flag)) flag = !flag;
}

}  // namespace

void view_tabs_row(DawApp& app) {
    ImGui::TextUnformatted("Views");
    toggle("Sidebar", app.window.show_sidebar);
    toggle("Mixer", app.window.show_mixer);
    toggle("Transport", app.window.show_transport);
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    ImGui::TextUnformatted("Editor");
    for (const ViewTab& tab : kViewTabs) {
        ImGui::SameLine();
        // A click takes effect within the loop: tabs after it already compare with the new view,
        // while those before it were drawn with the old one until the next frame.
        if (selectable_label(tab.caption, app.window.central_view == tab.view)) app.window.central_view = tab.view;
    }
}

}  // namespace velmora
