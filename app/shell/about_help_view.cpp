// The About, Help and Shortcuts windows: fixed texts, in scroll areas where
// they may outgrow the window.

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/shell/build_type.h"
#include "app/shell/bundled_synths.h"
#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/modal_windows_view.h"
#include "app/shell/shortcuts.h"
#include "app/shell/theme_view.h"

namespace velmora {

namespace {

// Passes both ends because a string_view need not end in a zero byte. The text is not treated as a
// format string, so a percent sign prints as it is.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }
void space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// A window of the given default size; `body` runs while it is not collapsed.
template <class Body>
void sized_window(const char* title, bool& shown, ImVec2 default_size, Body&& body) {
    // The flag belongs to the caller and is cleared only when the close button was pressed, which
    // ImGui reports through the local variable.
    if (!shown) return;
    bool open = true;
    // Applies only while ImGui has no stored size for the window, so a size the user has chosen is
    // kept.
    ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
    if (ImGui::Begin(title, &open)) body();
    // ImGui requires End after every Begin, even when Begin returned false for a collapsed window.
    ImGui::End();
    if (!open) shown = false;
}

void draw_synth_sections() {
    dialog_heading("Bundled Synths");
    space(4.0f);
    // Puts the gap between entries only, with none before the first or after the last.
    bool first = true;
    for (const BundledSynthNote& note : installed_synth_notes("synths")) {
        if (!first) space(4.0f);
        first = false;
        // The joined string is a temporary that lives until the call returns, long enough for the
        // view that text takes.
        text(std::string(note.name) + ": " + std::string(note.character));
        for (std::string_view feature : note.features) text(feature);
    }
}

}  // namespace

// Closing the window clears the flag before the repaint request at the end reads it, so a closed
// window asks for no more frames. While it is shown, max keeps a longer countdown that is already
// set.
void draw_about_window(DawApp& app) {
    sized_window("About", app.info_windows.show_about, ImVec2(420.0f, 260.0f), [&] {
        // A size of zero in both directions fills the space left in the window. EndChild has to
        // follow whatever BeginChild returns.
        ImGui::BeginChild("about_scroll", ImVec2(0.0f, 0.0f), false);
        paint_title_logo();
        space(6.0f);
        text("A warm, focused DAW for fast music making.");
        space(6.0f);
        ImGui::Separator();
        text("Version: 0.1.0");
        text("Build: " + std::string(this_build_type_label()));
        text("Engine: velmora-app");
        ImGui::Separator();
        draw_synth_sections();
        ImGui::Separator();
        text("Velmora");
        ImGui::EndChild();
    });
    // The logo moves: the next frame comes without input while it shows.
    if (app.info_windows.show_about) app.window.repaint_countdown = std::max(app.window.repaint_countdown, 1);
}

void draw_help_window(DawApp& app) {
    sized_window("Help", app.info_windows.show_help, ImVec2(520.0f, 380.0f), [] {
        dialog_heading("Getting Started");
        ImGui::Separator();
        text("1. Create a track and choose a synth.");
        text("2. Add MIDI clips in Arranger or Piano Roll.");
        text("3. Use Mixer for levels, mute, and solo.");
        text("4. Render from File -> Render to WAV/OGG/FLAC.");
        space(8.0f);
        dialog_heading("Common Tasks");
        ImGui::Separator();
        text("- Drag clips to move or copy.");
        text("- Use the Parameters tab for instrument/effects.");
        text("- Use Loop Song to loop the current range.");
    });
}

void draw_shortcuts_window(DawApp& app) {
    sized_window("Shortcuts", app.info_windows.show_shortcuts, ImVec2(520.0f, 380.0f), [] {
        ImGui::BeginChild("shortcuts_scroll", ImVec2(0.0f, 0.0f), false);
        for (const ShortcutGroup& group : shortcut_rows()) {
            dialog_heading(group.title);
            ImGui::Separator();
            for (const ShortcutRow& row : group.rows) {
                text(row.keys);
                // Starts each description at the same horizontal position, so they line up as a
                // column however long the keys are.
                ImGui::SameLine(180.0f);
                text(row.description);
            }
            space(8.0f);
        }
        ImGui::EndChild();
    });
}

}  // namespace velmora
