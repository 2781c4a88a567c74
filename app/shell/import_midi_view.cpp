/*
 * Draws the import choices and writes each change straight into the dialog state held in
 * app.midi_files, so nothing is gathered up at the end. The two button clicks are kept until
 * everything is drawn, and only then decide what happens to that state. An import leaves it in
 * place for the caller; a closed window resets it.
 */
#include "app/shell/import_midi_view.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/arranger/arranger_menus_view.h"
#include "app/model/utf8.h"
#include "app/project/midi_import.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

constexpr float kIconSize = 12.0f;
constexpr float kTrackListMaxHeight = 220.0f;
constexpr float kSpaceBeforeButtons = 8.0f;

// Drawn unformatted, so a percent sign in a file or track name stays plain text.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }

// A path ending in a separator has an empty file name; the whole path is shown then.
std::string shown_file_name(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return !name.empty() && is_valid_utf8(name) ? name : path;
}

bool icon_text_button(DawApp& app, std::string_view id, std::string_view icon, std::string_view caption) {
    return draw_icon_text_button(app, id, icon, caption, ImGui::GetColorU32(ImGuiCol_Text), kIconSize, 0.0f, 0.0f,
                                 std::nullopt);
}

// One check box per file track; labels come from the file, so they are drawn
// as text beside boxes whose ids are the row's index.
void track_rows(MidiImportDialogState& dialog) {
    const float row_height = ImGui::GetFrameHeightWithSpacing();
    // The list grows with its rows up to the cap, then scrolls: at 23 pixels a row, 3 tracks take
    // 73, while 10 would need 234 and get 220.
    const float height = std::min(kTrackListMaxHeight, row_height * static_cast<float>(dialog.tracks.size()) + 4.0f);
    ImGui::BeginChild("tracks", ImVec2(0.0f, height), false);
    // Resizing keeps the choices already made, ticks the rows that are new and makes the indexing
    // below valid.
    dialog.include.resize(dialog.tracks.size(), true);
    dialog.use_patch.resize(dialog.tracks.size(), true);
    for (std::size_t i = 0; i < dialog.tracks.size(); ++i) {
        const ImportedMidiTrack& track = dialog.tracks[i];
        ImGui::PushID(static_cast<int>(i));
        // The check box edits a local copy, which is stored back only on a click.
        bool include = dialog.include[i];
        if (ImGui::Checkbox("##include", &include)) dialog.include[i] = include;
        ImGui::SameLine();
        // Track indices count from 0, so index 0 reads "Track 1".
        text("Track " + std::to_string(track.track_index + 1) + " - " + imported_track_label(track));
        ImGui::SameLine();
        const bool has_program = track.program.has_value();
        ImGui::BeginDisabled(!has_program);
        // A track without a program shows an empty, disabled box, and its stored choice stays as
        // it was.
        bool use_patch = has_program && dialog.use_patch[i];
        if (ImGui::Checkbox("Use patch", &use_patch)) dialog.use_patch[i] = use_patch;
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndChild();
}

// The choice is kept as the text itself, not as an index, so a chosen text absent from the list is
// still displayed but no row is marked.
void instrument_combo(const char* label, std::string& chosen, std::span<const std::string_view> choices) {
    if (!ImGui::BeginCombo(label, chosen.c_str())) return;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The toolkit wants null-terminated text, which a string_view does not promise.
        const std::string choice(choices[i]);
        if (ImGui::Selectable(choice.c_str(), chosen == choice)) chosen = choice;
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

}  // namespace

bool show_import_midi_body(DawApp& app) {
    if (!app.midi_files.midi_import) {
        app.midi_files.show_import_midi = false;
        return false;
    }
    MidiImportDialogState& dialog = *app.midi_files.midi_import;

    text("File: " + shown_file_name(dialog.path));
    ImGui::Separator();
    text("Tracks");
    // Both buttons act before the rows are drawn, so the boxes show the new state in the same
    // frame.
    if (icon_text_button(app, "all", "check-square.svg", "All")) dialog.include.assign(dialog.tracks.size(), true);
    ImGui::SameLine();
    if (icon_text_button(app, "none", "x-square.svg", "None")) dialog.include.assign(dialog.tracks.size(), false);
    track_rows(dialog);
    ImGui::Separator();
    instrument_combo("Instrument Plugin", dialog.instrument, kInstrumentChoices);
    instrument_combo("Percussion Plugin", dialog.drum_instrument, kPercussionChoices);
    ImGui::Checkbox("Import Portamento (CC65)", &dialog.import_portamento);
    ImGui::Dummy(ImVec2(0.0f, kSpaceBeforeButtons));
    const bool import = icon_text_button(app, "import", "download.svg", "Import");
    ImGui::SameLine();
    const bool cancel = icon_text_button(app, "cancel", "x.svg", "Cancel");

    // Clearing the flag here lets the reset below run in this same frame. The dialog reference
    // must not be used after that reset.
    if (cancel) app.midi_files.show_import_midi = false;
    // The import takes the choices with it.
    if (import) return true;
    // A closed window forgets its choices.
    if (!app.midi_files.show_import_midi) app.midi_files.midi_import.reset();
    return false;
}

}  // namespace velmora
