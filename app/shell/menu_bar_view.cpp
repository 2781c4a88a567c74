/*
 * Draws the menu row and reports the item clicked in the frame. menu_bar passes one MenuChoice
 * through the five menus; items whose command works on the project or on playback record it there,
 * and the caller receives it after every open menu has been ended. Items that only show a window
 * or panel set a flag in the app while they draw. Each opened menu sets its own text scale before
 * its items are drawn. The template and recent-project lists are fetched again in each frame their
 * submenu is open.
 */
#include "app/shell/menu_bar_view.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/arranger/arranger_menus_view.h"
#include "app/project/templates.h"
#include "app/shell/daw_app.h"
#include "app/shell/recent_projects_menu.h"
#include "app/performance/auto_slice_commands.h"
#include "app/project_commands/template_commands.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr float kMenuTextSize = 12.0f;
constexpr float kMenuIconSize = 12.0f;
// The chevron strip of a submenu item: from 16 to 4 points before its right edge.
constexpr float kChevronStripStart = 16.0f;
constexpr float kChevronStripEnd = 4.0f;

constexpr std::uint32_t kFileTint = IM_COL32(235, 64, 52, 255);
constexpr std::uint32_t kEditTint = IM_COL32(255, 140, 40, 255);
constexpr std::uint32_t kViewTint = IM_COL32(245, 205, 70, 255);
constexpr std::uint32_t kTransportTint = IM_COL32(80, 200, 120, 255);
constexpr std::uint32_t kHelpTint = IM_COL32(120, 80, 210, 255);

// Menu texts are smaller than the rest of the window; each menu is a window
// of its own, so each one sets it. The toolkit multiplies a window's scale by
// its parent's (the menu that opened it), so only the rest is set here.
void use_menu_text_size() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // With a base size of 13 and a parent at scale 1, the row gets 12 / 13, about 0.92. A menu
    // opened from it gets 12 / (13 * 0.92) = 1, and a submenu of that menu 0.92 again, so all
    // three show text at 12.
    const float inherited = window->ParentWindow != nullptr ? window->ParentWindow->FontWindowScale : 1.0f;
    ImGui::SetWindowFontScale(kMenuTextSize / (ImGui::GetCurrentContext()->FontBaseSize * inherited));
}

// The item clicked in this frame; a later click replaces an earlier one.
struct MenuChoice {
    MenuBarRequest request;

    // The argument's type selects the variant's alternative, so one function serves plain
    // commands, project actions, export formats and slice modes.
    template <class Command>
    void choose(std::string_view item, Command command) {
        request = MenuRequest{std::string(item), std::move(command)};
    }
};

std::optional<TextureId> menu_icon(DawApp& app, std::string_view icon, float points) {
    // Rounds up to whole framebuffer pixels so the icon has enough detail: 12 points at a scale of
    // 1.3 are 15.6, so 16 pixels. The lower limit of 1 covers a size of zero.
    const int pixels = static_cast<int>(std::ceil(points * ImGui::GetIO().DisplayFramebufferScale.x));
    return icon_texture(app, icon, std::max(pixels, 1));
}

// An item with its icon and caption; true when clicked.
bool menu_item(DawApp& app, const char* id, const char* icon, const char* caption, std::uint32_t tint) {
    return draw_icon_text_button(app, id, icon, caption, tint, kMenuIconSize, 0.0f, 0.0f, std::nullopt);
}

// Items that close the whole menu once they acted.
bool closing_menu_item(DawApp& app, const char* id, const char* icon, const char* caption, std::uint32_t tint) {
    const bool clicked = menu_item(app, id, icon, caption, tint);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

// A frameless button whose caption comes from outside (a file name, a
// template): drawn as text, so "%" or "##" in it shows as it is. The caller
// gives each one its own id.
bool outside_name_button(std::string_view caption) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* end = caption.data() + caption.size();
    // The false keeps text after "##" in the measurement, matching what AddText draws below.
    const ImVec2 text = ImGui::CalcTextSize(caption.data(), end, false);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
    const bool clicked =
        ImGui::Button("##entry", ImVec2(text.x + style.FramePadding.x * 2.0f, text.y + style.FramePadding.y * 2.0f));
    ImGui::PopStyleColor();
    const ImVec2 min = ImGui::GetItemRectMin();
    // GetColorU32 applies the style's current alpha, so the text fades with the button inside
    // BeginDisabled.
    ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + style.FramePadding.x, min.y + style.FramePadding.y),
                                        ImGui::GetColorU32(ImGuiCol_Text), caption.data(), end);
    return clicked;
}

// A submenu item: the toolkit's menu button with a chevron painted over its
// right end. True while the submenu is open (the caller ends it).
bool begin_submenu(DawApp& app, const char* caption) {
    // Painter and position are taken before BeginMenu, because an open submenu becomes the current
    // window and the same calls would then describe it.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float height = ImGui::GetTextLineHeight();
    const bool open = ImGui::BeginMenu(caption);
    if (right - start.x <= 0.0f) return open;
    const ImVec2 strip_min(right - kChevronStripStart, start.y);
    const ImVec2 strip_max(right - kChevronStripEnd, start.y + height);
    // The last argument turns clipping off: with the submenu open, the current clip rectangle is
    // the submenu's and would cut this item out.
    const bool hovered = ImGui::IsMouseHoveringRect(ImVec2(start.x, start.y), ImVec2(right, start.y + height), false);
    // The strip covers the toolkit's own arrow, so its fill follows the item's state.
    const ImGuiCol fill = open ? ImGuiCol_Header : hovered ? ImGuiCol_HeaderHovered : ImGuiCol_PopupBg;
    painter->AddRectFilled(strip_min, strip_max, ImGui::GetColorU32(fill));
    // With `right` at 200 the strip runs from 184 to 196. At a line height of 10 the icon is 10
    // points wide and starts at 184 + (12 - 10) / 2 = 185.
    const float side = std::min(strip_max.x - strip_min.x, height);
    if (const std::optional<TextureId> chevron = menu_icon(app, "chevron-right.svg", side)) {
        const ImVec2 at(strip_min.x + (strip_max.x - strip_min.x - side) * 0.5f, start.y + (height - side) * 0.5f);
        painter->AddImage(reinterpret_cast<ImTextureID>(*chevron), at, ImVec2(at.x + side, at.y + side), ImVec2(0, 0),
                          ImVec2(1, 1), ImGui::GetColorU32(ImGuiCol_Text));
    }
    if (open) use_menu_text_size();
    return open;
}

bool begin_menu(const char* title) {
    const bool open = ImGui::BeginMenu(title);
    if (open) use_menu_text_size();
    return open;
}

void templates_menu(MenuChoice& choice) {
    const std::vector<TemplateEntry> templates = list_templates();
    if (templates.empty()) {
        ImGui::TextUnformatted("No templates found");
        return;
    }
    for (std::size_t i = 0; i < templates.size(); ++i) {
        // Entries all use the label "##entry"; the index on the id stack is what tells them apart.
        ImGui::PushID(static_cast<int>(i));
        if (outside_name_button(templates[i].display_name)) {
            choice.choose("New From Template", PendingProjectAction::load_template(templates[i].path));
            // Called from a submenu, this closes the menus above it as well.
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
}

void recent_projects_menu(DawApp& app, MenuChoice& choice) {
    const std::vector<RecentProjectEntry> entries = recent_project_entries(app.settings.recent_projects);
    if (entries.empty()) {
        ImGui::TextUnformatted("No recent projects");
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RecentProjectEntry& entry = entries[i];
        ImGui::PushID(static_cast<int>(i));
        // An entry without `exists` stays listed but cannot be clicked. Its tooltip still gives
        // the path, which is why the hover test below allows disabled items.
        ImGui::BeginDisabled(!entry.exists);
        const bool clicked = outside_name_button(entry.caption);
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(entry.path.c_str(), entry.path.c_str() + entry.path.size());
            ImGui::EndTooltip();
        }
        if (clicked) {
            choice.choose("Open Recent", PendingProjectAction::open_path(entry.path));
            ImGui::CloseCurrentPopup();
        }
        ImGui::PopID();
    }
}

// An item that closes the menu and chooses its command, named by its caption.
template <class Command>
void command_item(DawApp& app, MenuChoice& choice, const char* id, const char* icon, const char* caption,
                  std::uint32_t tint, Command command) {
    if (closing_menu_item(app, id, icon, caption, tint)) choice.choose(caption, std::move(command));
}

void file_menu(DawApp& app, MenuChoice& choice) {
    constexpr std::uint32_t tint = kFileTint;
    // The action is built in each frame the menu is open, clicked or not, so these factory calls
    // must do nothing but describe it.
    command_item(app, choice, "new", "file-plus.svg", "New Project", tint, PendingProjectAction::new_project());
    if (begin_submenu(app, "New From Template")) {
        templates_menu(choice);
        ImGui::EndMenu();
    }
    command_item(app, choice, "open", "folder.svg", "Open Project", tint, PendingProjectAction::open_dialog());
    if (begin_submenu(app, "Open Recent")) {
        recent_projects_menu(app, choice);
        ImGui::EndMenu();
    }
    command_item(app, choice, "rename", "edit-3.svg", "Rename Project...", tint, MenuCommand::RenameProject);
    command_item(app, choice, "save", "save.svg", "Save Project", tint, MenuCommand::Save);
    command_item(app, choice, "save_as", "save.svg", "Save Project As...", tint, MenuCommand::SaveAs);
    command_item(app, choice, "save_version", "save.svg", "Save New Version", tint, MenuCommand::SaveNewVersion);
    ImGui::Separator();
    // Importing counts as replacing the project, so it goes through the waiting project action;
    // exporting is a plain command.
    command_item(app, choice, "import_midi", "download.svg", "Import MIDI", tint, PendingProjectAction::import_midi());
    command_item(app, choice, "export_midi", "upload.svg", "Export MIDI", tint, MenuCommand::ExportMidi);
    ImGui::Separator();
    command_item(app, choice, "render_wav", "disc.svg", "Render to WAV...", tint, ExportFormat::Wav);
    command_item(app, choice, "render_ogg", "disc.svg", "Render to OGG...", tint, ExportFormat::Ogg);
    command_item(app, choice, "render_flac", "disc.svg", "Render to FLAC...", tint, ExportFormat::Flac);
    if (closing_menu_item(app, "settings", "settings.svg", "Settings...", tint))
        app.settings_window.show_settings = true;
}

void auto_slice_menu(MenuChoice& choice) {
    for (const AutoSliceMode mode : {AutoSliceMode::SmartSections, AutoSliceMode::ByBar, AutoSliceMode::ByPhrase}) {
        const std::string caption(auto_slice_mode_name(mode));
        // The caption is also the button's id, so the mode names must differ. The request carries
        // the submenu's name instead, so a failure is reported under that.
        if (ImGui::Button(caption.c_str())) {
            choice.choose("Auto Slice To Performance", mode);
            ImGui::CloseCurrentPopup();
        }
    }
}

void edit_menu(DawApp& app, MenuChoice& choice) {
    constexpr std::uint32_t tint = kEditTint;
    // Always enabled: an empty history makes them do nothing.
    if (menu_item(app, "undo", "corner-left-up.svg", "Undo", tint)) choice.choose("Undo", MenuCommand::Undo);
    // Undo and Redo use menu_item, which does not close the menu itself, so several steps can be
    // taken in a row.
    if (menu_item(app, "redo", "corner-right-up.svg", "Redo", tint)) choice.choose("Redo", MenuCommand::Redo);
    ImGui::Separator();
    if (menu_item(app, "cut", "scissors.svg", "Cut", tint)) app.status_text = "Cut";
    if (menu_item(app, "copy", "copy.svg", "Copy", tint)) app.status_text = "Copy";
    if (menu_item(app, "paste", "clipboard.svg", "Paste", tint)) app.status_text = "Paste";
    ImGui::Separator();
    if (begin_submenu(app, "Auto Slice To Performance")) {
        auto_slice_menu(choice);
        ImGui::EndMenu();
    }
}

void icon_check_box(DawApp& app, const char* icon, const char* caption, bool& flag) {
    if (const std::optional<TextureId> texture = menu_icon(app, icon, kMenuIconSize)) {
        ImGui::Image(reinterpret_cast<ImTextureID>(*texture), ImVec2(kMenuIconSize, kMenuIconSize), ImVec2(0, 0),
                     ImVec2(1, 1), ImGui::ColorConvertU32ToFloat4(kViewTint));
    } else {
        // An empty space of the icon's size keeps the check boxes in line when the icon has no
        // texture.
        ImGui::Dummy(ImVec2(kMenuIconSize, kMenuIconSize));
    }
    ImGui::SameLine();
    // Writes straight to the app's flag; draw_main_frame draws the info panel after the menu row,
    // so ticking Project Info shows it in the same frame.
    ImGui::Checkbox(caption, &flag);
}

// The unnamed parameter is there because `menu` takes every menu through one function-pointer
// type.
void view_menu(DawApp& app, MenuChoice&) {
    icon_check_box(app, "info.svg", "Project Info", app.info_windows.show_project_info);
    icon_check_box(app, "tag.svg", "Metadata", app.info_windows.show_metadata);
    icon_check_box(app, "crosshair.svg", "Debug Hitboxes", app.window.debug_hitboxes);
}

void transport_menu(DawApp& app, MenuChoice& choice) {
    constexpr std::uint32_t tint = kTransportTint;
    const bool rendering = app.export_dialog.render_job != nullptr;
    // Play and Record are blocked while a render job exists, and Stop stays available between
    // them. BeginDisabled(false) disables nothing but still needs its EndDisabled.
    ImGui::BeginDisabled(rendering);
    if (menu_item(app, "play", "play.svg", "Play", tint)) choice.choose("Play", MenuCommand::Play);
    ImGui::EndDisabled();
    if (menu_item(app, "stop", "stop-circle.svg", "Stop", tint)) choice.choose("Stop", MenuCommand::Stop);
    ImGui::BeginDisabled(rendering);
    if (menu_item(app, "record", "circle.svg", "Record", tint)) choice.choose("Record", MenuCommand::Record);
    ImGui::EndDisabled();
}

void help_menu(DawApp& app, MenuChoice&) {
    constexpr std::uint32_t tint = kHelpTint;
    if (closing_menu_item(app, "about", "help-circle.svg", "About", tint)) app.info_windows.show_about = true;
    if (closing_menu_item(app, "shortcuts", "command.svg", "Shortcuts", tint)) app.info_windows.show_shortcuts = true;
    if (closing_menu_item(app, "help", "book-open.svg", "Help", tint)) app.info_windows.show_help = true;
}

void menu(DawApp& app, MenuChoice& choice, const char* title, void (*items)(DawApp&, MenuChoice&)) {
    // EndMenu may only follow a BeginMenu that returned true, so a closed menu returns before
    // drawing any item.
    if (!begin_menu(title)) return;
    items(app, choice);
    ImGui::EndMenu();
}

}  // namespace

MenuBarRequest menu_bar(DawApp& app) {
    // A child window of its own carries the toolkit's menu bar, so the
    // smaller text stays within the row.
    constexpr ImGuiWindowFlags kRowFlags = ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar |
                                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground;
    MenuChoice choice;
    // The height is taken before the text scale is lowered, so the row has the full frame height
    // of the panel's font.
    if (ImGui::BeginChild("menu_row", ImVec2(0.0f, ImGui::GetFrameHeight()), false, kRowFlags)) {
        use_menu_text_size();
        if (ImGui::BeginMenuBar()) {
            menu(app, choice, "File", file_menu);
            menu(app, choice, "Edit", edit_menu);
            menu(app, choice, "View", view_menu);
            menu(app, choice, "Transport", transport_menu);
            menu(app, choice, "Help", help_menu);
            ImGui::EndMenuBar();
        }
    }
    // Unlike EndMenu and EndMenuBar, EndChild must be called whatever BeginChild returned.
    ImGui::EndChild();
    // A member of a local is not moved implicitly, so std::move saves copying the strings in the
    // request.
    return std::move(choice.request);
}

}  // namespace velmora
