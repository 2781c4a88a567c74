#include "app/quillsynth/quillsynth_panel_view.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/dialog_widgets_view.h"

namespace velmora {

namespace {

constexpr float kSampleListMaxHeight = 160.0f;
constexpr float kSampleDragWidth = 70.0f;

void text(std::string_view shown) { ImGui::TextUnformatted(shown.data(), shown.data() + shown.size()); }

void space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// One frame of the panel's controls: whether one changed the state, and
// whether one is held (a slider being dragged), which makes the frames of
// one gesture a single undo entry.
class PanelFrame {
public:
    explicit PanelFrame(QuillSynthPanelState& panel) : panel_(panel) {
        // A gesture ends when no control was held at the end of the last
        // frame, or the panel was not drawn in it.
        const int frame = ImGui::GetFrameCount();
        if (!panel_.control_held || panel_.last_drawn_frame + 1 != frame) panel_.gesture_recorded = false;
        panel_.last_drawn_frame = frame;
        // A request the host did not carry out is not carried out later.
        panel_.folder_request.reset();
    }
    ~PanelFrame() { panel_.control_held = held_; }
    PanelFrame(const PanelFrame&) = delete;
    PanelFrame& operator=(const PanelFrame&) = delete;

    // Notes the item just drawn.
    bool item(bool changed) {
        held_ = held_ || ImGui::IsItemActive();
        changed_ = changed_ || changed;
        return changed;
    }
    void change() { changed_ = true; }
    bool changed() const { return changed_; }

    bool slider(const char* label, float& value, float min, float max) {
        return item(ImGui::SliderFloat(label, &value, min, max));
    }

private:
    QuillSynthPanelState& panel_;
    bool held_ = false;
    bool changed_ = false;
};

void folder_row(PanelFrame& frame, QuillSynthPanelState& panel, QuillSynthState& state,
                const std::optional<std::string>& project_folder) {
    text("Folder");
    ImGui::SameLine();
    text(state.folder ? std::string_view(*state.folder) : std::string_view("None"));
    // The buttons get a line of their own: a long folder path would push
    // them out of the column.
    if (frame.item(ImGui::Button("Choose"))) {
        panel.folder_request = QuillSynthFolderRequest{QuillSynthFolderAction::Choose, project_folder};
    }
    ImGui::BeginDisabled(!state.folder.has_value());
    ImGui::SameLine();
    if (frame.item(ImGui::Button("Reload"))) {
        panel.folder_request = QuillSynthFolderRequest{QuillSynthFolderAction::Reload, project_folder};
    }
    ImGui::SameLine();
    if (frame.item(ImGui::Button("Clear"))) {
        // The decoded audio stays cached: the same folder may come back.
        state.folder.reset();
        state.samples.clear();
    }
    ImGui::EndDisabled();
}

void mode_row(PanelFrame& frame, QuillSynthState& state) {
    const std::span<const std::string_view> names = variant_names(QuillSynthMode{});
    text("Mode");
    ImGui::SameLine();
    const std::string current(names[static_cast<std::size_t>(state.mode)]);
    if (ImGui::BeginCombo("##quillsynth_mode", current.c_str())) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string name(names[i]);
            // Picking the mode already set counts as a change too.
            if (ImGui::Selectable(name.c_str(), i == static_cast<std::size_t>(state.mode))) {
                state.mode = static_cast<QuillSynthMode>(i);
                frame.change();
            }
        }
        ImGui::EndCombo();
    }
}

void amp_sliders(PanelFrame& frame, QuillSynthPanelState& panel, QuillSynthState& state) {
    struct AmpSlider {
        const char* label;
        float* value;
        float min;
        float max;
    };
    const std::array<AmpSlider, 5> sliders{{{"Gain", &state.gain, 0.0f, 2.0f},
                                            {"Attack", &state.attack, 0.0f, 5.0f},
                                            {"Decay", &state.decay, 0.0f, 5.0f},
                                            {"Sustain", &state.sustain, 0.0f, 1.0f},
                                            {"Release", &state.release, 0.0f, 8.0f}}};
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const AmpSlider& slider = sliders[i];
        frame.slider(slider.label, *slider.value, slider.min, slider.max);
        if (ImGui::BeginPopupContextItem()) {
            if (ImGui::MenuItem("Create Automation")) {
                panel.amp_request = QuillSynthAmpRequest{QuillSynthAmpAction::CreateAutomation, i, slider.label};
            }
            if (ImGui::MenuItem("Midi Learn")) {
                panel.amp_request = QuillSynthAmpRequest{QuillSynthAmpAction::MidiLearn, i, slider.label};
            }
            ImGui::EndPopup();
        }
    }
}

void sample_row(PanelFrame& frame, QuillSynthSample& sample) {
    text(sample.name);  // a file's name: never a format string
    ImGui::SameLine();
    int root = sample.root_note;
    ImGui::SetNextItemWidth(kSampleDragWidth);
    if (frame.item(ImGui::DragInt("##root", &root, 1.0f, 0, 127, "Root %d", ImGuiSliderFlags_AlwaysClamp))) {
        sample.root_note = static_cast<std::uint8_t>(std::clamp(root, 0, 127));
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSampleDragWidth);
    frame.item(ImGui::DragFloat("##gain", &sample.gain, 0.01f, 0.0f, 0.0f, "Gain %.2f"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSampleDragWidth);
    frame.item(ImGui::DragFloat("##pan", &sample.pan, 0.01f, 0.0f, 0.0f, "Pan %.2f"));
}

void sample_list(PanelFrame& frame, QuillSynthState& state) {
    const std::string count = "Samples: " + std::to_string(state.samples.size());
    text(count);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float rows_height =
        static_cast<float>(state.samples.size()) * ImGui::GetFrameHeightWithSpacing() + 2.0f * style.WindowPadding.y;
    // A height of 0 would fill the rest of the window.
    const float height = std::clamp(rows_height, 1.0f, kSampleListMaxHeight);
    if (ImGui::BeginChild("##quillsynth_samples", ImVec2(0.0f, height), false)) {
        for (std::size_t i = 0; i < state.samples.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            sample_row(frame, state.samples[i]);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

}  // namespace

bool draw_quillsynth_panel(DawApp& app, QuillSynthState& state, const std::optional<std::string>& project_folder) {
    QuillSynthPanelState& panel = app.quillsynth_panel;
    PanelFrame frame(panel);
    ImGui::PushID("quillsynth_panel");

    dialog_heading("QuillSynth");
    text("Native sampler");
    space(4.0f);
    folder_row(frame, panel, state, project_folder);

    space(6.0f);
    mode_row(frame, state);
    // The other mode's amount keeps its value while hidden.
    if (state.mode == QuillSynthMode::Morph) frame.slider("Morph", state.morph, 0.0f, 1.0f);
    if (state.mode == QuillSynthMode::Reorder) frame.slider("Reorder", state.reorder, 0.0f, 1.0f);

    space(6.0f);
    text("Amp");
    amp_sliders(frame, panel, state);

    space(6.0f);
    text("Modulation");
    frame.slider("Vibrato Rate", state.vibrato_rate, 0.1f, 20.0f);
    frame.slider("Vibrato Depth", state.vibrato_depth, 0.0f, 1.0f);
    frame.slider("Tremolo Rate", state.tremolo_rate, 0.1f, 20.0f);
    frame.slider("Tremolo Depth", state.tremolo_depth, 0.0f, 1.0f);
    frame.slider("Reverb Mix", state.reverb_mix, 0.0f, 1.0f);

    space(6.0f);
    text("Performance");
    frame.slider("Pitch Bend", state.pitch_bend_range, 1.0f, 24.0f);
    frame.slider("Portamento ms", state.portamento_ms, 0.0f, 500.0f);
    frame.item(ImGui::Checkbox("Legato", &state.legato));

    space(6.0f);
    sample_list(frame, state);

    ImGui::PopID();
    // A filed folder request counts: the host's commands carry it out.
    return frame.changed() || panel.folder_request.has_value();
}

}  // namespace velmora
