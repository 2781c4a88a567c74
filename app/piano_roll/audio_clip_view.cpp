/*
 * Fills the rest of the window with a dark area, the clip's waveform and a row of three preview
 * buttons. The area and its hover state are stored in the app's piano roll state on each call.
 * Clicks are gathered into a request object and carried out after all drawing is done. Without a
 * clip, the background and the buttons still appear.
 */
#include "app/piano_roll/audio_clip_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "app/arranger/clip_waveform_view.h"
#include "app/arranger/waveform_picture_commands.h"
#include "app/piano_roll/audio_clip_commands.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr ImU32 kBackground = IM_COL32(12, 14, 16, 255);
constexpr float kWaveformInsetX = 12.0f;
constexpr float kWaveformInsetY = 28.0f;
constexpr float kButtonWidth = 64.0f;
constexpr float kButtonHeight = 18.0f;
constexpr float kButtonsLeft = 12.0f;
constexpr float kButtonStep = 72.0f;  // 8 pixels apart
constexpr float kButtonsAboveBottom = 24.0f;
constexpr float kButtonIconSize = 12.0f;

// A button with the icon in its middle, the index-th of the row along the
// area's bottom edge; true when clicked.
bool preview_button(DawApp& app, const CanvasRect& area, int index, const char* id, std::string_view icon,
                    const char* hover_text) {
    // Button 1 starts 12 + 72 = 84 pixels from the left. The top lies 24 above the bottom edge and
    // the button is 18 high, which leaves 6 pixels below it.
    const ImVec2 min(area.x0 + kButtonsLeft + kButtonStep * static_cast<float>(index), area.y1 - kButtonsAboveBottom);
    ImGui::SetCursorScreenPos(min);
    const bool clicked = ImGui::Button(id, ImVec2(kButtonWidth, kButtonHeight));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover_text);
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    const int pixels = std::max(1, static_cast<int>(std::ceil(kButtonIconSize * scale)));
    if (const std::optional<TextureId> texture = icon_texture(app, icon, pixels)) {
        // Centres the icon: (64 - 12) / 2 = 26 pixels in from the left and (18 - 12) / 2 = 3 down
        // from the top.
        const ImVec2 at(min.x + (kButtonWidth - kButtonIconSize) * 0.5f,
                        min.y + (kButtonHeight - kButtonIconSize) * 0.5f);
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(*texture), at,
                                             ImVec2(at.x + kButtonIconSize, at.y + kButtonIconSize), ImVec2(0, 0),
                                             ImVec2(1, 1), ImGui::GetColorU32(ImGuiCol_Text));
    }
    return clicked;
}

}  // namespace

void draw_audio_clip_view(DawApp& app, std::optional<ClipLocation> location) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(available.x, 1.0f), std::max(available.y, 1.0f));
    // Reserves the whole area as one item, so the hover test below refers to it; the buttons are
    // later placed over it by screen position.
    ImGui::Dummy(size);
    const CanvasRect area{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
    app.piano_roll.piano_roll_hovered = ImGui::IsItemHovered();
    app.piano_roll.piano_roll_rect = area;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The draw list paints in call order, so the background has to come before the waveform and
    // the buttons.
    painter->AddRectFilled(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), kBackground);
    const Clip* clip = clip_at_location(app.project.tracks, location);
    if (clip) {
        const CanvasRect wave{area.x0 + kWaveformInsetX, area.y0 + kWaveformInsetY, area.x1 - kWaveformInsetX,
                              area.y1 - kWaveformInsetY};
        // These locals keep shared hold of the peaks and bands while the painter works with the
        // plain pointers taken from them.
        const SharedPeakList peaks = clip_waveform_peaks(app, *clip);
        const SharedBandList bands = clip_waveform_bands(app, *clip);
        paint_clip_waveform(app, painter, wave, clip->id, peaks.get(), bands.get(), *clip, std::nullopt);
    }

    AudioClipViewRequests requests;
    requests.play = preview_button(app, area, 0, "##audio_clip_play", "play.svg", "Play");
    requests.stop = preview_button(app, area, 1, "##audio_clip_stop", "stop-circle.svg", "Stop");
    // The hover text reads the loop setting before this frame's click is carried out, so a flipped
    // setting shows from the next frame.
    requests.toggle_loop = preview_button(app, area, 2, "##audio_clip_loop", "repeat.svg",
                                          app.live.preview_loop ? "Loop On" : "Loop Off");
    carry_out_audio_clip_requests(app, location, requests);
}

}  // namespace velmora
