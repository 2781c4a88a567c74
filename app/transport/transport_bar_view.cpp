/*
 * Draws the transport bar with ImGui and turns its button clicks and tempo edits into a list of
 * requests, which is returned after everything is drawn. The controls row comes first and appends
 * to that list in drawing order; the master meter follows on its own line and only reads a level.
 * The recording checkboxes are the exception: they write their flags in the app directly. With the
 * debug flag set, the row ends in read-outs, which take two short-lived locks, on the selected
 * instrument and on the audio cache.
 */
#include "app/transport/transport_bar_view.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <spdlog/fmt/fmt.h>
#include <string>

#include "app/parameters/instrument_param_values.h"
#include "app/parameters/param_change_commands.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/shell/daw_app.h"
#include "app/transport/transport_bar.h"
#include "app/shell/theme_commands.h"

namespace velmora {
namespace {

constexpr float kMeterWidth = 160.0f;
constexpr float kMeterHeight = 14.0f;
constexpr float kMeterRounding = 3.0f;
constexpr ImU32 kMeterBackground = IM_COL32(24, 28, 32, 255);

// An icon button drawn at `points` square; true when clicked. Without its
// icon the button shows the hover text instead, so it stays usable.
bool icon_button(DawApp& app, const char* id, const char* icon, float points, const char* hover_text) {
    // The id scope keeps the buttons apart even if two share a texture or a fallback label; each
    // return path must reach the matching PopID.
    ImGui::PushID(id);
    // The icon is requested in framebuffer pixels but laid out in points: 14 points at a scale of
    // 1.5 ask for 21 pixels. The lower bound of 1 covers a scale of 0.
    const int pixels = std::max(1, static_cast<int>(std::lround(points * ImGui::GetIO().DisplayFramebufferScale.x)));
    bool clicked = false;
    if (const std::optional<TextureId> texture = icon_texture(app, icon, pixels)) {
        clicked = ImGui::ImageButton(reinterpret_cast<ImTextureID>(*texture), ImVec2(points, points));
    } else {
        clicked = ImGui::Button(hover_text);
    }
    // Disabled items normally report no hover; the flag keeps the tooltip on buttons greyed out
    // during a render.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", hover_text);
    ImGui::PopID();
    return clicked;
}

// Leaves the cursor on the same line, so the caller's next item continues the row.
void separator() {
    ImGui::SameLine();
    ImGui::TextDisabled("|");
    ImGui::SameLine();
}

// Unformatted output prints a percent sign in the status or a read-out as it is.
void text(const std::string& line) { ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size()); }

// The selected VST3 instrument's last editor edit and block counter, the
// last panel edit and the stored list's lengths; nothing while the audio
// thread holds the instance.
void instrument_param_readout(DawApp& app) {
    const std::optional<SharedPluginInstance> instrument = selected_engine_track(app);
    // The exact type match is what makes the static_cast below valid; a class derived from
    // Vst3Instance would be turned away too.
    if (!instrument || shared_plugin_type(*instrument) != typeid(Vst3Instance)) return;
    // Trying instead of waiting keeps the UI from stalling on a busy instance. The lock lives to
    // the end of the function, so it covers each use of vst3.
    const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(*instrument);
    if (!lock) return;
    auto& vst3 = static_cast<Vst3Instance&>(lock->instance());
    const std::optional<vst3::ParamEdit> editor_edit = vst3.peek_gui_edit();
    const std::optional<ParamEditValue>& ui_edit = app.parameters.last_param_edit;
    const std::string ui = ui_edit ? fmt::format("ui {}={:.3f}", ui_edit->id, ui_edit->value) : std::string("ui none");
    std::size_t params = 0;
    std::size_t ids = 0;
    // With no selection, or an index past the last track, both lengths stay 0.
    if (app.selected_track && *app.selected_track < app.project.tracks.size()) {
        params = named_param_count(app.project.tracks[*app.selected_track].instrument_params);
        ids = count_ids(app.project.tracks[*app.selected_track].instrument_params);
    }
    const std::string edit = editor_edit ? fmt::format("Param {}={:.3f}", editor_edit->id, editor_edit->value)
                                         : std::string("Param none");
    // Drawn only after the early returns, so a skipped read-out leaves no stray bar.
    separator();
    text(fmt::format("{} | block {} | {} | params {} ids {}", edit, vst3.block_param_change_count(), ui, params, ids));
}

void debug_readouts(DawApp& app) {
    instrument_param_readout(app);
    separator();
    const AudioLoadSnapshot load = audio_load_snapshot(*app.engine->load_stats);
    text(fmt::format("Audio blocks {} | overruns {} | last {:.2f} ms | max {:.2f} ms", load.blocks, load.overruns,
                     load.last_ms, load.peak_ms));
    separator();
    text(fmt::format("UI frame {:.2f} ms | max {:.2f} ms", app.window.ui_frame_ms, app.window.ui_frame_max_ms));
    if (app.window.central_view == CentralView::Arranger) {
        separator();
        text(fmt::format("Arranger {:.2f} ms | max {:.2f} ms", app.arranger_input.arranger_ms,
                         app.arranger_input.arranger_max_ms));
    }
    {
        // The enclosing braces release the cache before the waveform read-out is built.
        auto cache = app.engine->audio_cache.lock();
        separator();
        // Bytes are divided by 1,048,576, so 3,145,728 bytes show as 3.0 MB.
        text(fmt::format("Clip cache: {} items | {:.1f} MB", cache_entry_count(*cache),
                         static_cast<double>(cache_bytes_used(*cache)) / double(1 << 20)));
    }
    separator();
    text(fmt::format("Waveforms: {} | {:.1f} MB | Colors: {} | {:.1f} MB",
                     app.clip_caches.waveform_peaks_cache.pictures.size(),
                     static_cast<double>(app.clip_caches.waveform_peaks_cache.bytes()) / double(1 << 20),
                     app.clip_caches.waveform_bands_cache.pictures.size(),
                     static_cast<double>(app.clip_caches.waveform_bands_cache.bytes()) / double(1 << 20)));
}

void transport_row(DawApp& app, TransportBarRequests& requests) {
    const bool rendering = app.export_dialog.render_job != nullptr;

    // A render blocks starting playback but not pausing it, so the button is disabled only while
    // nothing plays. BeginDisabled runs even with false because EndDisabled is unconditional.
    ImGui::BeginDisabled(!app.live.playing && rendering);
    if (icon_button(app, "play", app.live.playing ? "pause.svg" : "play.svg", 16.0f,
                    app.live.playing ? "Pause" : "Play")) {
        requests.emplace_back(PlayOrPauseRequest{});
    }
    ImGui::EndDisabled();

    ImGui::SameLine();
    if (icon_button(app, "stop", "stop-circle.svg", 16.0f, "Stop")) requests.emplace_back(StopRequest{});

    ImGui::SameLine();
    ImGui::BeginDisabled(rendering);
    if (icon_button(app, "rec", "circle.svg", 14.0f, "Rec")) requests.emplace_back(ToggleRecordingRequest{});
    ImGui::EndDisabled();

    ImGui::SameLine();
    if (icon_button(app, "loop", "repeat.svg", 12.0f, "Loop Song")) requests.emplace_back(ToggleSongLoopRequest{});

    ImGui::SameLine();
    ImGui::TextUnformatted("Record:");
    ImGui::SameLine();
    // These four take effect as soon as they are clicked, before the returned requests are carried
    // out.
    ImGui::Checkbox("Audio", &app.live.record_audio);
    ImGui::SameLine();
    ImGui::Checkbox("MIDI", &app.live.record_midi);
    ImGui::SameLine();
    ImGui::Checkbox("Automation", &app.live.record_automation);
    ImGui::SameLine();
    ImGui::Checkbox("Performance", &app.live.record_performance);

    separator();
    ImGui::TextUnformatted("Tempo");
    ImGui::SameLine();
    // Edited on a copy, so a value that is not a number never reaches the project.
    float tempo = app.project.tempo_bpm;
    ImGui::SetNextItemWidth(ImGui::CalcTextSize("0000.000").x + ImGui::GetStyle().FramePadding.x * 2.0f);
    // True on each frame the value changes, so one drag can yield many requests. No range is
    // given, so the widget does not limit the value.
    if (ImGui::DragFloat("##tempo", &tempo, 1.0f)) requests.emplace_back(SetTempoRequest{tempo});

    separator();
    text(app.status_text);

    if (app.window.debug_hitboxes) {
        ImGui::SameLine();
        debug_readouts(app);
    }
}

void master_meter(float level) {
    const float label_width = ImGui::CalcTextSize("Master").x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // Aligns meter and label to the right: with a right edge of 1008, a label of 42 and spacing of
    // 8, the meter starts at 798. In a narrow window it starts at the cursor instead of moving
    // left of it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - label_width - spacing - kMeterWidth));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Draw list shapes take no layout space, so the dummy item reserves it and gives SameLine
    // something to place the label beside.
    ImGui::Dummy(ImVec2(kMeterWidth, kMeterHeight));
    const ImVec2 max(min.x + kMeterWidth, min.y + kMeterHeight);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, kMeterBackground, kMeterRounding);
    // The level is a share from 0 to 1 and is not clamped here: 0.5 fills 80 of the 160 points.
    const float filled = kMeterWidth * level;
    if (filled > 0.0f) {
        painter->AddRectFilled(min, ImVec2(min.x + filled, max.y), to_im_color(meter_color(level)), kMeterRounding);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Master");
}

}  // namespace

TransportBarRequests draw_transport_bar(DawApp& app) {
    TransportBarRequests requests;
    transport_row(app, requests);
    master_meter(meter_fill(app.live.master_meter_level));
    return requests;
}

}  // namespace velmora
