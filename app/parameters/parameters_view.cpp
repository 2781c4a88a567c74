/*
 * Lays out three titled columns side by side with a thin line between them. The first shows either
 * the selected audio clip's properties or the selected track's instrument, the second the
 * automation, the third fixed text. The requests object is handed down to the forms and the
 * automation column to be filled, while the clip form's result and the instrument chooser's action
 * are carried out here during the same frame.
 */
#include "app/parameters/parameters_view.h"

#include <imgui.h>

#include <algorithm>
#include <spdlog/fmt/fmt.h>
#include <string>

#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/model/plugin_path_kinds.h"
#include "app/parameters/audio_clip_properties_commands.h"
#include "app/parameters/audio_clip_properties_view.h"
#include "app/parameters/automation_column_view.h"
#include "app/parameters/instrument_chooser_view.h"
#include "app/parameters/instrument_params_view.h"

namespace velmora {

namespace {

constexpr float kParametersWidth = 260.0f;
constexpr float kSideColumnWidth = 240.0f;

void space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// Unformatted, so a percent sign in a track or plug-in name is shown as it is and not read as a
// format.
void text(const std::string& line) { ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size()); }

// A column of fixed width, at least the column height tall, titled.
template <class Body>
void column(const char* id, float width, float height, const char* title, Body&& body) {
    // The toolkit takes a child height of zero as "fill the rest" and a negative one as a distance
    // from the bottom, hence the minimum of 1.
    ImGui::BeginChild(id, ImVec2(width, std::max(height, 1.0f)), false);
    ImGui::TextUnformatted(title);
    ImGui::Separator();
    body();
    // The toolkit requires this call whatever BeginChild returned.
    ImGui::EndChild();
}

void column_gap() {
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The last item is still the column just closed, so the line gets its height; this must be
    // read before the Dummy below becomes the last item.
    const float height = ImGui::GetItemRectSize().y;
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x, at.y + height), ImGui::GetColorU32(ImGuiCol_Separator));
    // A line in the draw list takes no room in the layout; this item reserves its one pixel.
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::SameLine();
}

void draw_audio_clip_form(DawApp& app, const ParametersViewInputs& inputs, ParametersRequests& requests) {
    const Clip* clip = clip_at_location(app.project.tracks, inputs.location);
    // The location is dereferenced below only once a clip has been found through it; otherwise the
    // column stays empty under its title.
    if (!clip) return;
    AudioClipPropertiesInputs clip_inputs;
    clip_inputs.track = inputs.location->track;
    clip_inputs.clip = inputs.location->clip;
    clip_inputs.file = resolve_clip_audio_path(app, *clip);
    clip_inputs.key_display_format = app.settings.key_display_format;
    clip_inputs.tempo_bpm = app.project.tempo_bpm;
    clip_inputs.analysis_pending = app.clip_caches.analysis_pending.contains(clip->id);
    clip_inputs.track_colour = inputs.track_colour;
    ImGui::BeginChild("clip_properties_scroll");
    const AudioClipPropertiesResult result = draw_audio_clip_properties(app, clip_inputs, requests);
    ImGui::EndChild();
    apply_audio_clip_properties(app, clip_inputs, result);
}

void draw_instrument_form(DawApp& app, const ParametersViewInputs& inputs, ParametersRequests& requests) {
    const std::optional<std::size_t> selected = app.selected_track;
    // The stored index may lie past the end of the track list; that counts as no track, and the
    // form shows "None".
    const Track* track = selected && *selected < app.project.tracks.size() ? &app.project.tracks[*selected] : nullptr;
    text(fmt::format("Track: {}", track ? track->name : std::string("None")));
    if (track) text(fmt::format("FX slots: {}", track->effects.size()));
    const bool has_instrument = track && track->instrument_path;
    text(fmt::format("Plugin: {}",
                     has_instrument ? instrument_display_name(*track->instrument_path) : std::string("No instrument")));
    const bool open_ui_blocked = has_instrument && is_native_instrument_path(*track->instrument_path);
    space(6.0f);
    ImGui::TextUnformatted("Instrument");
    const ChooserAction action = draw_instrument_chooser(app);
    // Nothing below uses `track`, a pointer into the project, since this call receives the app to
    // act on. The parameters are drawn afterwards from the app's state as the action left it.
    carry_out_chooser_action(app, selected, open_ui_blocked, action);
    space(6.0f);
    ImGui::BeginChild("instrument_params_scroll");
    draw_instrument_params(app, inputs.track_colour, requests);
    ImGui::EndChild();
}

void draw_parameters_panel(DawApp& app, const ParametersViewInputs& inputs, ParametersRequests& requests) {
    if (inputs.selected_clip_is_audio) {
        draw_audio_clip_form(app, inputs, requests);
    } else {
        draw_instrument_form(app, inputs, requests);
    }
}

void draw_routing_column() {
    ImGui::TextUnformatted("-Mappings");
    ImGui::TextUnformatted("No mappings");
    space(8.0f);
    ImGui::TextUnformatted("-Macros");
    ImGui::TextUnformatted("No macros");
}

}  // namespace

void draw_parameters_view(DawApp& app, const ParametersViewInputs& inputs, ParametersRequests& requests) {
    column("parameters_column", kParametersWidth, inputs.column_height, "Parameters",
           [&] { draw_parameters_panel(app, inputs, requests); });
    column_gap();
    column("automation_column", kSideColumnWidth, inputs.column_height, "Automation",
           [&] { draw_automation_column(app, requests); });
    column_gap();
    column("routing_column", kSideColumnWidth, inputs.column_height, "Routing", [] { draw_routing_column(); });
}

}  // namespace velmora
