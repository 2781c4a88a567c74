/*
 * Draws the export window with ImGui and reports which buttons were pressed. Fields write straight
 * into render_settings while they are drawn, whereas buttons only set flags in an
 * ExportDialogRequests, so no render starts and no folder is picked in the middle of a frame. The
 * caller carries the flags out afterwards. The running render is seen only through render_job and
 * render_progress, which have to be brought up to date before drawing.
 */
#include "app/export/export_dialog_view.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <spdlog/fmt/fmt.h>
#include <string>
#include <string_view>

#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"

namespace velmora {
namespace {

constexpr float kIconSize = 12.0f;
constexpr std::array<std::uint32_t, 6> kSampleRates = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr std::array<std::uint32_t, 5> kOggBitrates = {96, 128, 192, 256, 320};
// The tail modes the render knows.
constexpr std::array<RenderTailMode, 2> kTailModes = {RenderTailMode::Wrap, RenderTailMode::Release};

std::string_view format_label(ExportFormat format) {
    // No default case, so a compiler that warns about unhandled enumerators can point here when a
    // format is added. The return after the switch serves values outside the enum.
    switch (format) {
        case ExportFormat::Wav: return "WAV";
        case ExportFormat::Ogg: return "OGG";
        case ExportFormat::Flac: return "FLAC";
    }
    return "WAV";
}

// Everything but Wrap reads "Release", so a mode added to kTailModes needs its own label here.
std::string_view tail_mode_label(RenderTailMode mode) { return mode == RenderTailMode::Wrap ? "Wrap" : "Release"; }

// Takes the end pointer, so the view needs no terminating null, and a percent sign is drawn as it
// stands.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }

// A label, then the next item on the same row.
void row_label(std::string_view label) {
    text(label);
    ImGui::SameLine();
}

// A combo box over `choices`; the chosen one is stored in `value`.
template <class T, std::size_t N, class Label>
void choice_combo(const char* id, T& value, const std::array<T, N>& choices, Label&& label) {
    // Copied into a string because ImGui wants a terminating null, which a string_view from
    // `label` need not have. A value that is not among the choices still shows here, with no item
    // marked in the list.
    const std::string preview(label(value));
    ImGui::SetNextItemWidth(140.0f);
    // EndCombo may be called only when BeginCombo returned true, hence the early return.
    if (!ImGui::BeginCombo(id, preview.c_str())) return;
    for (const T& choice : choices) {
        const std::string item(label(choice));
        // ImGui derives the item's ID from its text, so the labels within one list must differ.
        if (ImGui::Selectable(item.c_str(), choice == value)) value = choice;
    }
    ImGui::EndCombo();
}

// `enabled` only picks the tint; blocking the click is up to the caller's BeginDisabled.
bool icon_text_button(DawApp& app, const char* icon, const char* caption, bool enabled = true) {
    const std::uint32_t tint = ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    return draw_icon_text_button(app, caption, icon, caption, tint, kIconSize, 0.0f, 0.0f, std::nullopt);
}

ExportDialogRequests draw_export_dialog(DawApp& app) {
    ExportDialogRequests actions;
    RenderSettings& render = app.export_dialog.render_settings;
    // Also true for a finished render whose result has not been taken yet. Read once, so the
    // button and the note below it agree within the frame.
    const bool rendering = app.export_dialog.render_job != nullptr;

    text("Export Audio");
    ImGui::Separator();

    row_label("Format");
    text(format_label(render.export_format));

    row_label("Sample Rate");
    choice_combo("##render_sample_rate", render.render_sample_rate, kSampleRates,
                 [](std::uint32_t rate) { return std::to_string(rate); });
    if (render.export_format == ExportFormat::Wav) {
        row_label("Bit Depth");
        choice_combo("##render_wav_bit_depth", render.wav_bit_depth, wav_depth_choices(),
                     [](WavBitDepth depth) { return wav_depth_label(depth); });
    }
    row_label("Bitrate");
    choice_combo("##render_bitrate", render.ogg_kbps, kOggBitrates,
                 [](std::uint32_t kbps) { return fmt::format("{} kbps", kbps); });
    row_label("Tail Mode");
    choice_combo("##render_tail_mode", render.render_tail_mode, kTailModes, tail_mode_label);
    // Choosing Wrap only hides the field; the seconds entered are kept for a return to Release.
    if (render.render_tail_mode == RenderTailMode::Release) {
        row_label("Release Tail (s)");
        ImGui::SetNextItemWidth(100.0f);
        // Unbounded: the render takes a negative tail as none.
        ImGui::DragFloat("##render_tail_seconds", &render.render_tail_seconds, 0.25f, 0.0f, 0.0f, "%.2f");
    }
    ImGui::Checkbox("Split tracks + Master", &render.split_tracks);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    if (app.export_dialog.render_progress) {
        const auto [done, total] = *app.export_dialog.render_progress;
        // A total of 0 is caught first, since 0/0 gives a NaN that clamp would let through. The
        // division is done in double because large frame counts exceed float precision. The clamp
        // covers counts that were read at slightly different moments. 48000 of 192000 frames give
        // 0.25.
        const float fraction =
            total == 0
                ? 0.0f
                : std::clamp(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)), 0.0f, 1.0f);
        ImGui::ProgressBar(fraction);
    }

    ImGui::Separator();
    text("Render Range (beats)");
    row_label("Start");
    ImGui::SetNextItemWidth(90.0f);
    // Equal bounds mean no limit to ImGui, so a drag can reach -1; repair_export_range sets that
    // back to 0 before the next drawing.
    ImGui::DragFloat("##render_start_beats", &render.render_start_beats, 0.25f, 0.0f, 0.0f, "%.2f");
    ImGui::SameLine();
    row_label("End");
    ImGui::SetNextItemWidth(90.0f);
    ImGui::DragFloat("##render_end_beats", &render.render_end_beats, 0.25f, 0.0f, 0.0f, "%.2f");
    ImGui::SameLine();
    if (icon_text_button(app, "repeat.svg", "Use Loop")) actions.use_loop = true;
    ImGui::SameLine();
    if (icon_text_button(app, "music.svg", "Full Song")) actions.full_song = true;
    // Only a hint: the values stay as entered and Render stays enabled.
    if (render.render_end_beats <= render.render_start_beats) {
        text("Range end must be greater than start; end will default to song end.");
    }

    if (icon_text_button(app, "folder.svg", "Choose Folder")) actions.choose_folder = true;
    ImGui::SameLine();
    // A folder's name is drawn as text, never as a format.
    text(app.export_dialog.export_folder ? app.export_dialog.export_folder->string() : std::string("(choose folder)"));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));

    // Disabled from the frame after a press until the result is collected.
    ImGui::BeginDisabled(rendering);
    if (icon_text_button(app, "disc.svg", "Render", !rendering)) actions.start = true;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (icon_text_button(app, "x.svg", "Cancel")) actions.cancel = true;
    if (rendering) text("Rendering in background...");
    return actions;
}

}  // namespace

std::optional<ExportDialogRequests> draw_export_window(DawApp& app) {
    // None means hidden, which differs from a shown window with no button pressed.
    if (!app.export_dialog.show_export_dialog) return std::nullopt;
    bool open = true;
    ImGui::SetNextWindowSize(ImVec2(560.0f, 0.0f), ImGuiCond_FirstUseEver);
    ExportDialogRequests requests;
    // Begin may return false for a window with nothing visible; the requests then stay unset.
    // Unlike EndCombo, End must be called either way.
    if (ImGui::Begin(kExportWindowTitle, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
        requests = draw_export_dialog(app);
    }
    ImGui::End();
    // Begin clears `open` when the close button is clicked. Set last, because the assignment from
    // draw_export_dialog replaces the whole struct.
    requests.closed = !open;
    return requests;
}

}  // namespace velmora
