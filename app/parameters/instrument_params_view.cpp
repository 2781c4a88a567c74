#include "app/parameters/instrument_params_view.h"

#include <imgui.h>

#include <string>

#include "app/core/text.h"
#include "app/model/plugin_path_kinds.h"
#include "app/parameters/instrument_param_values.h"
#include "app/parameters/instrument_params_commands.h"
#include "app/parameters/param_icon_button_view.h"
#include "app/parameters/param_slider_view.h"
#include "app/quillsynth/quillsynth_panel_commands.h"
#include "app/quillsynth/quillsynth_panel_view.h"

namespace velmora {

namespace {

constexpr const char* kSamplerNotLoaded = "[QuillSynth] サンプル未ロード: プリセットまたはサンプルをロードしてください";
constexpr Rgba8 kNoticeRed = opaque(255, 0, 0);
constexpr float kRowLabelWidth = 110.0f;

void space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

void text(const std::string& line) { ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size()); }

std::optional<std::string> project_folder(const DawApp& app) {
    std::string folder(trim_white(app.project_path));
    if (folder.empty()) return std::nullopt;
    return folder;
}

void draw_quillsynth_form(DawApp& app, std::optional<std::size_t> track) {
    if (!track) return;
    if (*track < app.project.tracks.size()) {
        const Track& stored = app.project.tracks[*track];
        if (stored.quillsynth) {
            QuillSynthState copy = *stored.quillsynth;
            if (draw_quillsynth_panel(app, copy, project_folder(app))) apply_quillsynth_panel_edit(app, *track, copy);
        } else {
            ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(kNoticeRed));
            ImGui::TextUnformatted(kSamplerNotLoaded);
            ImGui::PopStyleColor();
        }
        space(6.0f);
        // The presets bar's "Save As" of the sampler comes here.
    }
    // The effects parameter panel comes here.
}

// The "Preset" combo of the first parameter that names a program.
void draw_program_combo(DawApp& app, std::size_t track, ParametersRequests& requests) {
    const std::vector<StoredParam>& params = app.project.tracks[track].instrument_params;
    const std::optional<std::size_t> row = program_param_row(params);
    if (!row) return;
    const std::uint8_t current = program_from_value(params[*row].value.value_or(0.0f));
    std::optional<std::uint8_t> chosen;
    if (ImGui::BeginCombo("Preset", program_label(current).c_str())) {
        for (int program = 0; program < 128; ++program) {
            ImGui::PushID(program);
            const std::string label = program_label(static_cast<std::uint8_t>(program));
            if (ImGui::Selectable(label.c_str(), program == current)) chosen = static_cast<std::uint8_t>(program);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (chosen && *chosen != current) apply_program_choice(app, track, *row, *chosen, requests);
    space(6.0f);
}

// One parameter: its name, then its slider. True while its slider is held.
bool draw_param_row(DawApp& app, std::size_t track, std::size_t row, std::optional<Rgba8> colour,
                    ParametersRequests& requests) {
    const StoredParam& param = app.project.tracks[track].instrument_params[row];
    ImGui::PushID(static_cast<int>(row));
    text(*param.name);
    ImGui::SameLine(kRowLabelWidth);
    float value = param.value.value_or(0.0f);
    const SliderResponse response = param_slider("##value", value, 0.0f, 1.0f, colour);
    // The row's context menu (MIDI Learn, Create Automation Lane) comes here.
    ImGui::PopID();
    if (response.changed || response.active) apply_param_row_change(app, track, row, value, requests);
    return response.active;
}

void draw_plugin_form(DawApp& app, std::optional<std::size_t> track, std::optional<Rgba8> colour,
                      ParametersRequests& requests) {
    if (track) prepare_instrument_params(app, *track);
    const bool exists = track && *track < app.project.tracks.size();
    if (exists) draw_program_combo(app, *track, requests);
    if (track) {
        // The effects parameter panel comes here, then a separator, the
        // label "Presets" and the presets bar.
    }
    if (!exists) return;
    bool held = false;
    for (std::size_t row = 0; row < app.project.tracks[*track].instrument_params.size(); ++row) {
        if (!app.project.tracks[*track].instrument_params[row].name) continue;
        held = draw_param_row(app, *track, row, colour, requests) || held;
    }
    if (!held) end_param_row_gesture(app);
    // The row menus' requests (MIDI learn, then lane selection) are applied here.
    if (param_icon_button(app, "##randomize_params", "shuffle.svg", "Randomize Params"))
        randomize_params(app, *track, randomize_seed());
}

}  // namespace

void draw_instrument_params(DawApp& app, std::optional<Rgba8> track_colour, ParametersRequests& requests) {
    // Nothing held since the last frame: whatever changes now starts a new
    // gesture, also after the list was away in the middle of a drag.
    if (!ImGui::IsAnyItemActive()) end_param_row_gesture(app);
    const std::optional<std::size_t> track = app.selected_track;
    const Track* stored = track && *track < app.project.tracks.size() ? &app.project.tracks[*track] : nullptr;
    if (stored && stored->instrument_path && is_quillsynth_path(*stored->instrument_path)) {
        draw_quillsynth_form(app, track);
        return;
    }
    draw_plugin_form(app, track, track_colour, requests);
}

}  // namespace velmora
