/*
 * Draws the rows that edit one audio clip and gathers the outcome for the host. Each frame copies
 * the clip from the project, lets the controls change the copy and hands it back only when
 * something changed. An Edits record passes through the row helpers and collects whether a value
 * changed and whether a field is held, which lets the host join a drag into one undo entry. The
 * rows work on the same copy in drawing order, so a later row sees what an earlier one did in that
 * frame.
 */
#include "app/parameters/audio_clip_properties_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/arranger/arranger_menus_view.h"
#include "app/arranger/clip_gain_normalize.h"
#include "app/media/clip_analysis.h"
#include "app/media/clip_analysis_edits.h"
#include "app/model/key_names.h"
#include "app/parameters/audio_clip_property_edits.h"

namespace velmora {

namespace {

constexpr float kSectionSpace = 6.0f;
constexpr float kIconSize = 12.0f;
constexpr ImU32 kNoteGrey = IM_COL32(150, 150, 150, 255);
constexpr float kFinePitchLimit = 100.0f;
// A drag field is as wide as its number, so a row has room for a slider too.
constexpr float kFieldWidth = 80.0f;

void section_space() { ImGui::Dummy(ImVec2(0.0f, kSectionSpace)); }

// Leaves the cursor on the same line, so the next control drawn stands beside the text.
void label(const char* text) {
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

// Call it directly after the control it describes: the hover test asks about the last item drawn.
void hover_text(const char* text) {
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// What the controls of one frame did to the clip copy.
struct Edits {
    bool changed = false;
    // A slider or drag field is held down.
    bool held = false;
};

// A value slider without a number or a label of its own (the row's label
// stands in front of it); true when the user moved it.
bool slider(Edits& edits, const char* id, float& value, float min, float max) {
    const bool changed = ImGui::SliderFloat(id, &value, min, max, "");
    // Asked right after the slider, while it is still the last item. The "or" keeps a hold that an
    // earlier control reported.
    edits.held = edits.held || ImGui::IsItemActive();
    return changed;
}

void value_slider(Edits& edits, const char* id, float& value, float min, float max) {
    // The slider call stands first: with edits.changed in front, the short circuit would skip
    // drawing the slider once an earlier row had changed something.
    edits.changed = slider(edits, id, value, min, max) || edits.changed;
}

// A drag field over a working copy: the clip takes the typed or dragged value
// only when it is a number (a typed "1e99" is not).
bool drag_field(Edits& edits, const char* id, float& value, float speed, float min, float max, const char* format,
                ImGuiSliderFlags flags = ImGuiSliderFlags_None) {
    float working = value;
    ImGui::SetNextItemWidth(kFieldWidth);
    // The field is drawn before the finite test, and a rejected value stays in the working copy,
    // leaving the caller's value as it was.
    const bool changed = ImGui::DragFloat(id, &working, speed, min, max, format, flags) && std::isfinite(working);
    edits.held = edits.held || ImGui::IsItemActive();
    if (changed) value = working;
    return changed;
}

bool icon_button(DawApp& app, const char* id, const char* icon, const char* hover) {
    const bool clicked = draw_icon_text_button(app, id, icon, "", ImGui::GetColorU32(ImGuiCol_Text), kIconSize, 0.0f,
                                               0.0f, std::nullopt);
    hover_text(hover);
    return clicked;
}

void stretch_row(Edits& edits, Clip& clip) {
    label("Stretch");
    const AudioStretchMode before = clip.audio_stretch_mode;
    // The clip's id is part of the combo's id, so an open list does not carry over to another
    // clip.
    const std::string id = "##audio_stretch_mode_params" + std::to_string(clip.id);
    // The label is a string_view, which need not end in a null, so a temporary string supplies the
    // C string for the call.
    if (ImGui::BeginCombo(id.c_str(), std::string(stretch_mode_label(before)).c_str())) {
        for (const StretchModeChoice& choice : kStretchModeChoices) {
            const std::string caption(choice.label);
            if (ImGui::Selectable(caption.c_str(), choice.mode == clip.audio_stretch_mode)) {
                clip.audio_stretch_mode = choice.mode;
            }
        }
        ImGui::EndCombo();
    }
    // Compared with the mode at the start of the row, so picking the current mode again counts as
    // no edit.
    edits.changed = edits.changed || clip.audio_stretch_mode != before;
}

void formant_rows(Edits& edits, Clip& clip) {
    // Read after the stretch row has run, so choosing Speed there greys these controls in the same
    // frame.
    const bool enabled = formant_controls_enabled(clip.audio_stretch_mode);
    label("Preserve Formant");
    ImGui::BeginDisabled(!enabled);
    bool ticked = preserves_formant(clip.audio_stretch_mode);
    if (ImGui::Checkbox("##preserve_formant", &ticked)) {
        clip.audio_stretch_mode = mode_with_formant(ticked);
        edits.changed = true;
    }
    ImGui::EndDisabled();

    label("Pitch");
    // Stands outside the disabled blocks: pitch can be edited in every mode, Speed included.
    value_slider(edits, "##pitch", clip.audio_pitch_semitones, -24.0f, 24.0f);

    label("Formant");
    ImGui::BeginDisabled(!enabled);
    value_slider(edits, "##formant", clip.audio_formant_scale, 0.5f, 2.0f);
    ImGui::EndDisabled();
}

void time_rows(Edits& edits, Clip& clip) {
    label("Time Mul");
    // The slider and the field edit one local value, and the clip takes it only after a change. A
    // stored factor outside the slider's range is therefore not altered by being shown.
    float time_mul = clip.audio_time_mul;
    bool time_changed = slider(edits, "##time_mul_slider", time_mul, 0.25f, 4.0f);
    ImGui::SameLine();
    // Equal limits of 0 mean no limit to ImGui, so the clamp below sets the range: a typed 20 is
    // stored as 8.
    time_changed = drag_field(edits, "##time_mul", time_mul, 0.01f, 0.0f, 0.0f, "%.2f") || time_changed;
    if (time_changed) {
        clip.audio_time_mul = clamp_time_mul(time_mul);
        edits.changed = true;
    }

    label("Offset");
    // No limits here, so the offset may also be negative.
    edits.changed = drag_field(edits, "##offset", clip.audio_offset_beats, 0.1f, 0.0f, 0.0f, "%.2f") || edits.changed;
}

}  // namespace

AnalysisSectionResult draw_analysis_section(Clip& clip, const AudioClipPropertiesInputs& inputs) {
    AnalysisSectionResult result;
    Edits edits;
    section_space();
    ImGui::TextUnformatted("Analysis");

    label("Key");
    const std::string key = format_key_name(inputs.key_display_format, clip.audio_key, clip.audio_key_minor);
    ImGui::TextUnformatted(key.c_str());
    ImGui::SameLine();
    if (ImGui::Button("-")) {
        shift_clip_key(clip, -1);
        edits.changed = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("+")) {
        shift_clip_key(clip, 1);
        edits.changed = true;
    }
    ImGui::SameLine();
    edits.changed = ImGui::Checkbox("Minor", &clip.audio_key_minor) || edits.changed;

    // Without a tempo of its own the field shows the project's; showing it
    // stores nothing, only the user's change does.
    label("BPM");
    // A project tempo below 1 is raised to 1 before it is shown.
    float bpm = clip.audio_bpm.value_or(std::max(inputs.tempo_bpm, 1.0f));
    if (drag_field(edits, "##bpm", bpm, 0.1f, kMinAnalysisBpm, kMaxAnalysisBpm, "%.1f",
                   ImGuiSliderFlags_AlwaysClamp)) {
        set_audio_clip_bpm(clip, bpm, inputs.file);
        edits.changed = true;
    }
    ImGui::SameLine();
    // Without a tempo of its own the clip has nothing to clear; after a clear the field goes back
    // to the project's tempo in the next frame.
    ImGui::BeginDisabled(!clip.audio_bpm.has_value());
    if (ImGui::Button("Clear")) {
        clip.audio_bpm.reset();
        edits.changed = true;
    }
    ImGui::EndDisabled();

    label("Fine Pitch");
    // 100 cents are one semitone, so this reaches a semitone either way. AlwaysClamp holds typed
    // values to that as well.
    edits.changed = drag_field(edits, "##fine_pitch", clip.audio_fine_pitch_cents, 0.5f, -kFinePitchLimit,
                               kFinePitchLimit, "%.1f", ImGuiSliderFlags_AlwaysClamp) ||
                    edits.changed;
    ImGui::SameLine();
    ImGui::TextUnformatted("cents");

    // A disabled button reports no click, so a second request cannot start from here while one is
    // pending.
    ImGui::BeginDisabled(inputs.analysis_pending);
    result.analyze_requested = ImGui::Button(inputs.analysis_pending ? "Analyzing...##analyze" : "Analyze##analyze");
    ImGui::EndDisabled();

    result.changed = edits.changed;
    result.held = edits.held;
    return result;
}

AudioClipPropertiesResult draw_audio_clip_properties(DawApp& app, const AudioClipPropertiesInputs& inputs,
                                                     ParametersRequests& requests) {
    AudioClipPropertiesResult result;
    const ProjectState& project = app.project;
    // Both indices are checked, since either may point past its list; the block is then skipped
    // and the result stays empty.
    const Clip* shown = inputs.track < project.tracks.size() && inputs.clip < project.tracks[inputs.track].clips.size()
                            ? &project.tracks[inputs.track].clips[inputs.clip]
                            : nullptr;
    if (shown != nullptr) {
        Clip clip = *shown;
        Edits edits;
        // Scopes the short fixed ids below, such as "##gain", to this block. The PopID at its end
        // must stay paired with it.
        ImGui::PushID("audio_clip_properties");
        ImGui::TextUnformatted("Clip Properties");
        section_space();

        label("Gain");
        value_slider(edits, "##gain", clip.audio_gain, 0.0f, 2.0f);

        if (ImGui::Button("Normalize")) {
            // Only a successful normalize marks the clip as changed; the two failures just set the
            // status text.
            if (!inputs.file) {
                result.status = "Normalize failed: Clip has no audio file";
            } else if (const Result<void> normalized = normalize_clip_gain(clip, *inputs.file); !normalized) {
                result.status = "Normalize failed: " + normalized.error();
            } else {
                edits.changed = true;
            }
        }
        hover_text("Normalize clip gain to -1 dB peak");

        stretch_row(edits, clip);
        ImGui::PushStyleColor(ImGuiCol_Text, kNoteGrey);
        ImGui::TextUnformatted("Rubber Band: Not linked");
        ImGui::PopStyleColor();
        formant_rows(edits, clip);

        const AnalysisSectionResult analysis = draw_analysis_section(clip, inputs);
        edits.changed = edits.changed || analysis.changed;
        edits.held = edits.held || analysis.held;
        // The file may be empty here; the host then reports the failure instead of starting an
        // analysis.
        if (analysis.analyze_requested) result.analysis = ClipAnalysisRequest{clip.id, inputs.file};

        time_rows(edits, clip);
        section_space();
        // Runs after the time rows, so the fitted factor replaces one set there and shows in the
        // next frame. A fit that is refused marks nothing as changed.
        if (icon_button(app, "fit_tempo", "refresh-cw.svg", "Fit to project tempo")) {
            edits.changed = fit_time_mul_to_length(clip) || edits.changed;
        }
        ImGui::SameLine();
        if (icon_button(app, "reset_audio_props", "rotate-ccw.svg", "Reset Audio Props")) {
            reset_audio_properties(clip);
            edits.changed = true;
        }
        ImGui::PopID();

        // The copy is moved out, so nothing below may read `clip`.
        if (edits.changed) result.edited = std::move(clip);
        // Set even when no value changed: the host ends the gesture on the first frame without a
        // hold, and a drag that pauses must not be split into two undo entries.
        result.gesture_held = edits.held;
    }
    // The effect parameters of the clip's track follow here, drawn even when
    // no clip is found, with the track colour and requests.automation_writes.
    (void)requests;
    return result;
}

}  // namespace velmora
